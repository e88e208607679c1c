import { describe, expect, it } from "vitest";
import type { BoardNode, Scene } from "../board/types";
import { buildAskContext, buildAskPrompt } from "./askContext";

const note = (id: string, text: string, props: Record<string, unknown> = {}): BoardNode =>
  ({ id, type: "sticky", x: 0, y: 0, width: 100, height: 100, rotation: 0, zIndex: 0, props: { text, ...props } }) as BoardNode;
const arrow = (id: string, startId: string | null, endId: string | null, label?: string): BoardNode =>
  ({ id, type: "connector", x: 0, y: 0, width: 1, height: 1, rotation: 0, zIndex: 0, props: { startId, endId, label } }) as BoardNode;
const scene = (...nodes: BoardNode[]): Scene => ({ version: 1, nodes }) as Scene;

describe("buildAskContext", () => {
  it("walks back along the arrows, farthest first, ties by id", () => {
    const s = scene(note("q", " Why? "), note("a", "A"), note("b", "B"), note("d", "D"), note("x", "not linked"),
      arrow("c1", "a", "b"), arrow("c2", "b", "q"), arrow("c3", "d", "q"), arrow("c4", "q", "x"));
    const ctx = buildAskContext(s, "q");
    expect(ctx.question).toBe("Why?");
    expect(ctx.nodes.map((n) => [n.id, n.distance])).toEqual([["a", 2], ["b", 1], ["d", 1]]);
    expect(ctx).toMatchObject({ totalChars: 3, truncated: false, cycleDetected: false, maxChars: 32000 });
  });

  it("drops the farthest entries until the rest fits", () => {
    const s = scene(note("q", "?"), note("n3", "x".repeat(600)), note("n2", "y".repeat(300)), note("n1", "z".repeat(300)),
      arrow("c1", "n3", "n2"), arrow("c2", "n2", "n1"), arrow("c3", "n1", "q"));
    const ctx = buildAskContext(s, "q", 1000);
    expect(ctx.nodes.map((n) => n.id)).toEqual(["n2", "n1"]);
    expect(ctx).toMatchObject({ totalChars: 600, truncated: true, truncatedCount: 1 });
  });

  it("leaves out earlier answers to the same question but keeps other answers, and notices loops", () => {
    const s = scene(note("q", "?"), note("ans", "old answer", { aiRole: "answer", aiMeta: { askId: "q" } }),
      note("other", "other answer", { aiRole: "answer", aiMeta: { askId: "q2" } }), note("e", ""),
      arrow("c1", "q", "ans"), arrow("c2", "ans", "q"), arrow("c3", "other", "q"), arrow("c4", "e", "q", " why "));
    const ctx = buildAskContext(s, "q");
    expect(ctx.nodes.map((n) => n.id)).toEqual(["other"]);
    expect(ctx.cycleDetected).toBe(true);
    // Two arrows between the same two notes also count as a loop.
    expect(buildAskContext(scene(note("q", "?"), note("a", "A"), arrow("c1", "a", "q"), arrow("c2", "a", "q")), "q").cycleDetected).toBe(true);
  });
});

describe("buildAskPrompt", () => {
  it("says there is no context, and lists entries by kind and id when there is", () => {
    const empty = buildAskPrompt(buildAskContext(scene(note("q", "")), "q"));
    expect(empty.user).toBe("## Context\n(none — answer the question on its own; do not complain about missing context)\n\n## Question\n(empty)");
    expect(empty.system).toContain("at least 50 characters");
    expect(empty.system.split("\n")).toHaveLength(14);
    const full = buildAskPrompt(buildAskContext(scene(note("q", "Q"), note("a", "A"), arrow("c", "a", "q")), "q"));
    expect(full.user).toBe("## Context\n### [sticky a]\nA\n\n## Question\nQ");
  });
});
