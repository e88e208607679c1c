// @vitest-environment happy-dom
import { act, useState } from "react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import { host, mountEachTest, root } from "../testing/mount";
import { getActiveOverlay, resetOverlaysForTests, useActiveOverlay, useOverlayRegistration } from "./overlays";

beforeEach(() => resetOverlaysForTests());
mountEachTest();

const setters: Record<string, (open: boolean) => void> = {};
const closes: Record<string, ReturnType<typeof vi.fn<() => void>>> = {};

function Surface(props: { id: string }) {
  const [open, setOpen] = useState(false);
  setters[props.id] = setOpen;
  closes[props.id] ??= vi.fn<() => void>();
  useOverlayRegistration(props.id, open, () => {
    closes[props.id]();
    setOpen(false);
  });
  return <span data-id={props.id}>{open ? "open" : "closed"}</span>;
}

function Active() {
  return <i>{useActiveOverlay() ?? "none"}</i>;
}

describe("overlay registration hook", () => {
  it("opening one surface closes the other through its callback; closing itself runs no callback", () => {
    act(() =>
      root.render(
        <>
          <Surface id="about" />
          <Surface id="settings" />
          <Active />
        </>,
      ),
    );
    act(() => setters.about(true));
    expect(host.textContent).toBe("openclosedabout");
    act(() => setters.settings(true));
    expect(host.textContent).toBe("closedopensettings");
    expect(closes.about).toHaveBeenCalledTimes(1);

    act(() => setters.settings(false));
    expect(closes.settings).not.toHaveBeenCalled();
    expect(getActiveOverlay()).toBeNull();
    expect(host.textContent).toBe("closedclosednone");
  });
});
