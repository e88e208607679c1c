# Two entry points: `make run` starts the program, `make test` runs every test layer.
# Both install what is missing first (scripts/setup), then build the front end and the host.
BUILD_DIR ?= build
JOBS ?= $(shell nproc)

.PHONY: setup web host build run test test-host test-web test-e2e clean

setup:
	@bash scripts/setup

web: setup
	npx vite build --logLevel warn

host: web
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
	cmake --build $(BUILD_DIR) -j $(JOBS)

build: host

run: build
	./$(BUILD_DIR)/nookpane

test: build
	$(MAKE) --no-print-directory test-host test-web test-e2e

test-host:
	cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)

test-web:
	npx tsc --noEmit -p tsconfig.json
	npx vitest run

test-e2e:
	BUILD_DIR=$(BUILD_DIR) bash scripts/e2e

clean:
	rm -rf $(BUILD_DIR) dist
