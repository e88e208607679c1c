// @vitest-environment happy-dom
import { act } from "react";
import { createRoot } from "react-dom/client";
import type { Root } from "react-dom/client";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { BoardEditor, addSticky, defaultMeta, emptyScene } from "../../board";
import { LocaleProvider } from "../../settings/messages";
import { floatingChromeShown, plainSelectionKey } from "../BoardShell";
import { useFrameTick } from "./frameTick";
import { LockHint, UNLOCK_HOLD_MS } from "./LockHint";

(globalThis as { IS_REACT_ACT_ENVIRONMENT?: boolean }).IS_REACT_ACT_ENVIRONMENT = true;

let host: HTMLDivElement;
let root: Root;
let frames: FrameRequestCallback[];

beforeEach(() => {
  host = document.createElement("div");
  document.body.appendChild(host);
  root = createRoot(host);
  frames = [];
  vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => frames.push(cb));
  vi.stubGlobal("cancelAnimationFrame", () => {});
});
afterEach(() => {
  act(() => root.unmount());
  host.remove();
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

const runFrames = () =>
  act(() => {
    const due = frames;
    frames = [];
    for (const f of due) f(0);
  });

describe("board shell re-rendering", () => {
  it("renders once for a hundred editor changes within one frame", () => {
    const editor = new BoardEditor(emptyScene(), defaultMeta());
    let renders = 0;
    function Probe() {
      useFrameTick(editor);
      renders++;
      return null;
    }
    act(() => root.render(<Probe />));
    const before = renders;
    act(() => {
      for (let i = 0; i < 100; i++) addSticky(editor, i * 10, 0, `s${i}`);
    });
    expect(renders).toBe(before);
    expect(frames).toHaveLength(1);
    runFrames();
    expect(renders).toBe(before + 1);
  });
});

describe("floating chrome after a plain click", () => {
  it("hides the bars after the click that selected, and shows them on a second click, another selection or an edit", () => {
    const editor = new BoardEditor(emptyScene(), defaultMeta());
    const a = addSticky(editor, 0, 0, "a");
    editor.setSelection([a]);
    const key = plainSelectionKey(editor);
    expect(floatingChromeShown([a], key, null)).toBe(false);
    expect(floatingChromeShown([a], null, null)).toBe(true);
    expect(floatingChromeShown([a, "other"], key, null)).toBe(true);
    expect(floatingChromeShown([a], key, a)).toBe(true);
  });

  it("shows the bars of a lone kanban board or list at once", () => {
    const editor = new BoardEditor(
      { version: 1, nodes: [{ id: "kb", type: "kanbanBoard", x: 0, y: 0, width: 264, height: 160, rotation: 0, zIndex: 0, props: {} }] },
      defaultMeta(),
    );
    editor.setSelection(["kb"]);
    expect(plainSelectionKey(editor)).toBeNull();
  });
});

describe("lock hint", () => {
  const rect = { x: 100, y: 200, w: 80, h: 40 };
  const render = (onUnlock: () => void) =>
    act(() =>
      root.render(
        <LocaleProvider locale="en" onLocaleChange={() => {}}>
          <LockHint rect={rect} view={{ w: 800, h: 600 }} keyboardPressing={false} onUnlock={onUnlock} />
        </LocaleProvider>,
      ),
    );
  const press = (type: string) =>
    act(() => {
      host.querySelector(".nookpane-lockhint")!.dispatchEvent(new PointerEvent(type, { bubbles: true, cancelable: true, pointerId: 1 }));
    });

  it("unlocks after a press held for 800 ms", () => {
    vi.useFakeTimers();
    const onUnlock = vi.fn();
    render(onUnlock);
    press("pointerdown");
    expect(host.querySelector(".nookpane-lockhint")!.classList.contains("is-pressing")).toBe(true);
    act(() => vi.advanceTimersByTime(UNLOCK_HOLD_MS - 1));
    expect(onUnlock).not.toHaveBeenCalled();
    act(() => vi.advanceTimersByTime(1));
    expect(onUnlock).toHaveBeenCalledTimes(1);
    expect(host.querySelector(".nookpane-lockhint")!.classList.contains("is-pressing")).toBe(false);
  });

  it("does nothing when released earlier", () => {
    vi.useFakeTimers();
    const onUnlock = vi.fn();
    render(onUnlock);
    press("pointerdown");
    act(() => vi.advanceTimersByTime(500));
    press("pointerup");
    act(() => vi.advanceTimersByTime(2000));
    expect(onUnlock).not.toHaveBeenCalled();
  });
});
