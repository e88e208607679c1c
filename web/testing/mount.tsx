// The React root a component test renders into: a fresh element in the page for each test, taken down after it,
// with act() in force. `host` and `root` are live bindings, so a test file reads them as its own.
//
//   import { host, mountEachTest, renderInLocale } from "../../testing/mount";
//   mountEachTest();
import { act, type ReactNode } from "react";
import { createRoot, type Root } from "react-dom/client";
import { afterEach, beforeEach, vi } from "vitest";
import { LocaleProvider, type AppLocale } from "../settings/messages";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

export let host: HTMLDivElement;
export let root: Root;

/** Mounts a root before each test of the calling file and unmounts it after. With `fakeTimers` the test runs on
 * vitest's fake clock from before the mount; real timers are back after every test either way, so a test that
 * switched to fake ones cannot leak them into the next. */
export function mountEachTest(options: { fakeTimers?: boolean } = {}): void {
  beforeEach(() => {
    if (options.fakeTimers) vi.useFakeTimers();
    host = document.createElement("div");
    document.body.appendChild(host);
    root = createRoot(host);
  });
  afterEach(() => {
    act(() => root.unmount());
    host.remove();
    vi.useRealTimers();
  });
}

/** Renders `node` into the root under the message catalogue of `locale`. */
export function renderInLocale(node: ReactNode, locale: AppLocale = "en"): void {
  act(() =>
    root.render(
      <LocaleProvider locale={locale} onLocaleChange={() => {}}>
        {node}
      </LocaleProvider>,
    ),
  );
}
