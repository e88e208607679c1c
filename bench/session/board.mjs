// The render benchmark's mixed board as a list of nodes in Node: its generator is a page function, run here
// against a stand-in for the page's automation seam that keeps what it would load.
import { loadMixedBoard } from "../render/page.mjs";

export function mixedBoardNodes(n) {
  const saved = globalThis.window;
  let nodes = null;
  globalThis.window = { __nookpaneTest: { editor: { load: (scene) => void (nodes = scene.nodes) }, showBoard: () => {} } };
  try {
    loadMixedBoard(n, () => {});
  } finally {
    globalThis.window = saved;
  }
  return nodes;
}
