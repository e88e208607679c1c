import type { NodeType } from "./types";

/** The prefix each kind's creating operation puts before the random part of a new id. */
export const ID_PREFIX: Record<NodeType, string> = {
  sticky: "sticky",
  shape: "shape",
  text: "text",
  code: "code",
  frame: "frame",
  image: "image",
  video: "video",
  pdf: "pdf",
  fileLink: "file",
  nestedBoard: "board",
  web: "web",
  connector: "conn",
  drawing: "drawing",
  kanbanBoard: "kb",
  kanbanGroup: "kg",
  kanbanCard: "kc",
  agentRun: "agentRun",
};

export const GROUP_ID_PREFIX = "group";
export const MARKER_ID_PREFIX = "mark";

/**
 * prefix + "_" + 12 random lower-case hex digits. Ids carry no meaning beyond uniqueness:
 * pasted copies use the type as prefix, so nothing may derive a kind from an id.
 */
export function newNodeId(prefix = "n"): string {
  const c = globalThis.crypto as Crypto | undefined;
  if (c && typeof c.randomUUID === "function") {
    return `${prefix}_${c.randomUUID().replace(/-/g, "").slice(0, 12)}`;
  }
  return `${prefix}_${Math.random().toString(36).slice(2, 14)}`;
}
