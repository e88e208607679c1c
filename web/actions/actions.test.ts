import { describe, expect, it } from "vitest";
import { addSticky, BoardEditor } from "../board";
import { createActionRegistry, editorActions } from ".";

describe("action registry", () => {
  it("runs only registered, enabled actions and removes exactly what it registered", () => {
    const registry = createActionRegistry();
    const ran: string[] = [];
    let open = false;
    const first = { run: () => ran.push("first"), enabled: () => open };
    const second = { run: () => ran.push("second"), enabled: () => true };
    const dropFirst = registry.register({ "file.save": first });
    expect([registry.enabled("file.save"), registry.run("file.save")]).toEqual([false, false]);
    open = true;
    expect(registry.run("file.save")).toBe(true);
    const dropSecond = registry.register({ "file.save": second });
    dropFirst(); // replaced already: the newer action stays
    expect(registry.run("file.save")).toBe(true);
    dropSecond();
    expect([registry.get("file.save"), registry.enabled("file.save"), registry.run("file.save")]).toEqual([undefined, false, false]);
    expect(registry.run("edit.copy")).toBe(false);
    expect(ran).toEqual(["first", "second"]);
  });

  it("undoes, redoes and selects all through the editor, enabled only when there is something to do", () => {
    const editor = new BoardEditor();
    const registry = createActionRegistry();
    registry.register(editorActions(editor));
    const state = () => (["edit.undo", "edit.redo", "selection.selectAll"] as const).map((id) => registry.enabled(id));
    expect(state()).toEqual([false, false, false]);
    const id = addSticky(editor, 0, 0);
    editor.setSelection([]);
    expect(state()).toEqual([true, false, true]);
    expect(registry.run("selection.selectAll")).toBe(true);
    expect(editor.getSelection()).toEqual([id]);
    expect(registry.run("edit.undo")).toBe(true);
    expect(editor.getNode(id)).toBeUndefined();
    expect(state()).toEqual([false, true, false]);
    expect(registry.run("edit.redo")).toBe(true);
    expect(editor.getNode(id)).toBeDefined();
  });
});
