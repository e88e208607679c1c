import { defineConfig } from "vitest/config";

export default defineConfig({
  test: {
    include: ["web/**/*.test.ts", "web/**/*.test.tsx"],
    environment: "node",
    pool: "threads",
    // A time-out only guards against a hung test; on a loaded or two-core machine the renderer tests run for
    // several seconds, and speed is measured by the benchmarks, not here.
    testTimeout: 30_000,
  },
});
