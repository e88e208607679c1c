// @vitest-environment happy-dom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { host, mountEachTest, root } from "../testing/mount";
import { LocaleProvider, applyDocumentTheme, useDialogPresence, useLocale, useT } from "./messages";
import type { AppLocale } from "./messages";

mountEachTest();

describe("LocaleProvider", () => {
  it("binds t to the locale and applies the language before telling the owner", () => {
    const seen: string[] = [];
    let setLocale: (l: AppLocale) => void = () => {};
    function Label() {
      const ctx = useLocale();
      setLocale = ctx.setLocale;
      return <span>{useT()("app.ready")}</span>;
    }
    function Owner() {
      return null;
    }
    const render = (locale: AppLocale) =>
      act(() =>
        root.render(
          <LocaleProvider
            locale={locale}
            onLocaleChange={(next) => seen.push(`${next}:${document.documentElement.lang}`)}
          >
            <Label />
            <Owner />
          </LocaleProvider>,
        ),
      );
    render("en");
    expect(host.textContent).toBe("Ready");
    act(() => setLocale("zh-CN"));
    expect(seen).toEqual(["zh-CN:zh-CN"]);
    render("zh-CN");
    expect(host.textContent).toBe("就绪");
  });

  it("refuses use outside a provider", () => {
    function Lonely() {
      useLocale();
      return null;
    }
    vi.spyOn(console, "error").mockImplementation(() => {});
    expect(() => act(() => root.render(<Lonely />))).toThrow("useLocale must be used within LocaleProvider");
  });
});

describe("applyDocumentTheme", () => {
  it.each([
    ["dark", "dark"],
    ["light", "light"],
    ["Dark", "light"],
    ["", "light"],
  ])("%s sets %s", (theme, expected) => {
    applyDocumentTheme(theme);
    expect(document.documentElement.getAttribute("data-theme")).toBe(expected);
    expect(document.documentElement.style.getPropertyValue("color-scheme")).toBe(expected);
  });
});

describe("useDialogPresence", () => {
  function Probe(props: { open: boolean; log: string[] }) {
    const { mounted, exiting } = useDialogPresence(props.open);
    props.log.push(`${mounted ? "m" : "-"}${exiting ? "x" : ""}`);
    return null;
  }

  it("keeps a closing dialog mounted for the exit time, and a quick reopen never unmounts it", () => {
    vi.useFakeTimers();
    const log: string[] = [];
    act(() => root.render(<Probe open={true} log={log} />));
    act(() => root.render(<Probe open={false} log={log} />));
    expect(log.at(-1)).toBe("mx");
    act(() => vi.advanceTimersByTime(100));
    act(() => root.render(<Probe open={true} log={log} />));
    act(() => vi.advanceTimersByTime(500));
    expect(log).not.toContain("-");
    expect(log.at(-1)).toBe("m");

    act(() => root.render(<Probe open={false} log={log} />));
    act(() => vi.advanceTimersByTime(139));
    expect(log.at(-1)).toBe("mx");
    act(() => vi.advanceTimersByTime(1));
    expect(log.at(-1)).toBe("-");
  });

  it("never mounts a dialog that starts closed", () => {
    vi.useFakeTimers();
    const log: string[] = [];
    act(() => root.render(<Probe open={false} log={log} />));
    act(() => vi.advanceTimersByTime(500));
    expect(new Set(log)).toEqual(new Set(["-"]));
  });
});
