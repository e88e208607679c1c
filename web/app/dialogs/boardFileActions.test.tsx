// @vitest-environment happy-dom
import { act } from "react";
import { describe, expect, it, vi } from "vitest";
import { BoardEditor } from "../../board";
import type { OpenedBoard } from "../../board/files";
import { createBoardDoc } from "../../board/package";
import { t as translate } from "../../settings/messages";
import { peekConfirm, settleConfirm } from "../confirm";
import { host, mountEachTest, renderInLocale as render } from "../../testing/mount";
import { SECURE_BOARD_EVENT, useBoardFileActions } from "./useBoardFileActions";
import { usePasswordPrompt } from "./usePasswordPrompt";

mountEachTest();

function board(path: string, encrypted = false): OpenedBoard {
  const doc = createBoardDoc("Meta title");
  return { path, kind: "nookpane", doc, baselineHash: "", baselineUpdatedAt: "", readOnly: false, encrypted };
}

function harness(opened: OpenedBoard) {
  const editor = new BoardEditor();
  editor.load({ version: 1, nodes: [] }, { ...opened.doc.meta });
  const calls: string[] = [];
  const status: string[] = [];
  const toasts: string[] = [];
  let release: (ok: boolean) => void = () => undefined;
  const session = {
    openedRef: { current: opened as OpenedBoard | null },
    setOpened: (next: OpenedBoard | null) => void (session.openedRef.current = next),
    applyRename: vi.fn(async (title: string) => void calls.push("rename " + title)),
    setBoardPassword: vi.fn((password: string) => {
      calls.push("set " + password.length);
      return new Promise<boolean>((resolve) => (release = resolve));
    }),
    removeBoardPassword: vi.fn(async () => (calls.push("remove"), true)),
  };
  let api: ReturnType<typeof useBoardFileActions> | null = null;
  function Root() {
    const prompt = usePasswordPrompt();
    api = useBoardFileActions({
      editor,
      session,
      setTailTitle: (title) => calls.push("tail " + title),
      setStatus: (text) => status.push(text),
      setToast: (text) => toasts.push(text),
      askNewPassword: prompt.askNewPassword,
      t: (key, params) => translate("en", key, params),
    });
    return (
      <>
        {prompt.dialog}
        {api.dialog}
      </>
    );
  }
  render(<Root />);
  return { editor, session, calls, status, toasts, api: () => api!, release: (ok: boolean) => release(ok) };
}

const type = (input: HTMLInputElement, value: string) =>
  act(() => {
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, "value")!.set!.call(input, value);
    input.dispatchEvent(new Event("input", { bubbles: true }));
  });

describe("renaming from the title", () => {
  it("retitles a board without a file at once, and does nothing for the same name", () => {
    const h = harness(board(""));
    act(() => h.api().renameBoardTitle("Meta title.nook"));
    expect(h.calls).toEqual([]);
    act(() => h.api().renameBoardTitle("  Q3 / plan "));
    expect(h.editor.getMeta().title).toBe("Q3 plan");
    expect(h.session.openedRef.current?.doc.meta.title).toBe("Q3 plan");
    expect(h.calls).toEqual(["tail Q3 plan"]);
    expect(h.status).toEqual(["Title updated to Q3 plan"]);
  });

  it("asks before renaming a board's file, and renames only on confirmation", async () => {
    const h = harness(board("/home/u/Old.nook"));
    act(() => h.api().renameBoardTitle("old"));
    expect(host.querySelector(".nookpane-modal-body")?.textContent).toBe(
      "Rename “Old.nook” to “old.nook”? The file name on disk may also update.",
    );
    act(() => host.querySelector<HTMLButtonElement>(".nookpane-modal-actions button")!.click());
    expect(host.querySelector(".nookpane-modal")).toBeNull();
    act(() => h.api().renameBoardTitle("New"));
    await act(async () => host.querySelector<HTMLButtonElement>(".nookpane-btn-primary")!.click());
    expect(h.calls).toEqual(["rename New"]);
  });
});

describe("setting and removing the password", () => {
  it("sets it through the dialog once, however often submit is pressed, and toasts only success", async () => {
    const h = harness(board("/home/u/A.nook"));
    act(() => void window.dispatchEvent(new Event(SECURE_BOARD_EVENT)));
    await act(async () => new Promise((r) => setTimeout(r, 40)));
    const form = host.querySelector<HTMLFormElement>("[data-password-dialog=set]")!;
    const [first, second] = [...form.querySelectorAll<HTMLInputElement>("input")];
    type(first, "long enough 1");
    type(second, "long enough 1");
    act(() => form.requestSubmit());
    act(() => form.requestSubmit());
    expect(h.calls).toEqual(["set 13"]);
    await act(async () => h.release(false));
    expect(h.toasts).toEqual([]);

    h.api().secureBoard();
    await act(async () => new Promise((r) => setTimeout(r, 40)));
    const again = host.querySelector<HTMLFormElement>("[data-password-dialog=set]")!;
    const fields = [...again.querySelectorAll<HTMLInputElement>("input")];
    type(fields[0], "long enough 2");
    type(fields[1], "long enough 2");
    act(() => again.requestSubmit());
    await act(async () => h.release(true));
    expect(h.toasts).toEqual(["Encrypted and saved (NOOK01)"]);
  });

  it("refuses a board without a file, and asks before removing a password", async () => {
    const unsaved = harness(board(""));
    act(() => unsaved.api().secureBoard());
    expect(unsaved.status).toEqual(["Save the board as a file first, then set its password"]);
    expect(host.querySelector("[data-password-dialog]")).toBeNull();

    const h = harness(board("/home/u/A.nook", true));
    act(() => h.api().secureBoard());
    expect(peekConfirm()?.opts).toMatchObject({ title: "Remove password?", danger: true });
    await act(async () => settleConfirm(true));
    expect(h.calls).toEqual(["remove"]);
    expect(h.toasts).toEqual(["Password removed"]);
  });
});
