import { describe, expect, it } from "vitest";
import { selectionToolbarGroups, toolbarGroupsFor } from "./registry";

describe("toolbar groups", () => {
  it.each<[string[], string[]]>([
    [["sticky", "text"], ["text", "appearance", "content", "arrange", "common"]],
    [["sticky", "text", "pdf"], ["arrange", "common"]],
    [["image", "drawing"], ["appearance", "content", "arrange", "common"]],
    [["frame", "kanbanBoard"], ["text", "appearance", "content", "arrange", "common"]],
    [["mystery"], ["arrange", "common"]],
  ])("%j share %j", (types, groups) => expect(selectionToolbarGroups(types)).toEqual(groups));

  it("a code block has only what every node has", () => {
    expect(toolbarGroupsFor("code")).toEqual(["arrange", "common"]);
  });
});
