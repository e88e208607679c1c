// The board canvas in the real program: every node kind at every level of detail, an incremental commit on a
// large board, a pan that rebuilds nothing, the pictures a whole board far out and a dense view are drawn from,
// and an idle board that asks for no frames. Boards are generated here and loaded through the page's automation
// seam into the window's one editor.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { launch, showBoardThroughSeam } from "./harness.mjs";
import { canvasPixels } from "./session_helpers.mjs";

let serial = 0;
function node(type, prefix, x, y, width, height, zIndex, props) {
  return { id: `${prefix}_${(serial++).toString(16).padStart(12, "0")}`, type, x, y, width, height, rotation: 0, zIndex, props };
}

// One node of every kind on a grid of 600 × 450 cells, four to a row, so a whole row fits a view at zoom 0.5.
function everyKindScene() {
  serial = 0;
  const nodes = [];
  let cell = 0;
  const at = () => {
    const c = cell++;
    return [(c % 4) * 600, Math.floor(c / 4) * 450];
  };
  const place = (type, prefix, w, h, props, band = 5) => {
    const [x, y] = at();
    const n = node(type, prefix, x, y, w, h, band * 100000 + cell, props);
    nodes.push(n);
    return n;
  };
  place("sticky", "sticky", 200, 200, { text: "Sticky note with some text", fill: "#FFE84A", fontSize: "auto" });
  place("sticky", "answer", 576, 288, { text: "# Answer\n\nSome **markdown** body text.", fill: "#FFFFFF", aiRole: "answer", aiMeta: { summary: "A short summary", textFormat: "markdown" } });
  place("shape", "shape", 160, 100, { kind: "ellipse", text: "Shape", fill: "#E3F2FD", stroke: "#1E88E5", strokeWidth: 2, fontSize: 16 });
  place("text", "text", 240, 80, { text: "Free text box", fontSize: 24, color: "#1a1a1a" });
  place("code", "code", 384, 192, { text: "const a = 1;\nconsole.log(a);", language: "ts", theme: "dark" });
  place("frame", "frame", 400, 300, { title: "Frame title", fill: "#F2F2F2", fillAlpha: 0.5 }, 1);
  place("image", "image", 200, 150, { assetId: "img_00000001", mimeType: "image/png" });
  place("video", "video", 320, 180, { assetId: "vid_00000001", mimeType: "video/mp4" });
  place("pdf", "pdf", 300, 400, { assetId: "pdf_00000001", page: 1 });
  place("fileLink", "file", 280, 56, { path: "/home/u/notes.txt", name: "notes.txt" });
  place("nestedBoard", "board", 300, 80, { path: "/home/u/plan.nook", name: "plan" });
  place("web", "web", 400, 300, { mode: "remote", url: "https://example.com" });
  place("agentRun", "agentRun", 460, 340, { title: "Run", agent: "agent", steps: [{ kind: "user", title: "", body: "hello" }, { kind: "message", title: "", body: "hi" }] });
  const [cx, cy] = at();
  nodes.push(node("connector", "conn", cx, cy, 400, 100, 600001, { startX: cx, startY: cy, endX: cx + 400, endY: cy + 100, waypoints: [] }));
  place("drawing", "drawing", 200, 100, { points: [{ x: 0, y: 0 }, { x: 50, y: 40 }, { x: 100, y: 20 }, { x: 150, y: 80, b: true }, { x: 190, y: 90 }], stroke: "#1a1a1a", strokeWidth: 4 }, 7);
  const [kx, ky] = at();
  const kb = node("kanbanBoard", "kb", kx, ky, 256, 300, 200001, { title: "Board", groupIds: [], widthCells: 8 });
  const kg = node("kanbanGroup", "kg", kx + 4, ky + 70, 248, 200, 300001, { title: "List", cardIds: [], parentId: kb.id, widthCells: 8 });
  const kc = node("kanbanCard", "kc", kx + 8, ky + 110, 240, 192, 400001, { summary: "Card", body: "Card body", parentId: kg.id, widthCells: 8 });
  kb.props.groupIds.push(kg.id);
  kg.props.cardIds.push(kc.id);
  nodes.push(kb, kg, kc);
  return { version: 1, nodes };
}

async function loadBoard(browser, scene, viewport) {
  // Animated, as a board opened from a file: the canvas reveals it from the middle of the view outwards.
  await showBoardThroughSeam(browser, scene, { title: "Canvas test", viewport }, { animate: true });
}

// n mixed nodes on a square grid of 240-unit cells.
function mixedScene(n) {
  serial = 0;
  const nodes = [];
  const side = Math.ceil(Math.sqrt(n));
  for (let i = 0; i < n; i++) {
    const x = (i % side) * 240;
    const y = Math.floor(i / side) * 240;
    const k = i % 4;
    const z = 500000 + i;
    if (k === 0) nodes.push(node("sticky", "sticky", x, y, 200, 200, z, { text: `Note ${i}`, fill: "#FFE84A", fontSize: "auto" }));
    else if (k === 1) nodes.push(node("shape", "shape", x, y, 160, 100, z, { kind: "rect", text: `S${i}`, fill: "#E3F2FD", stroke: "#1E88E5", strokeWidth: 2 }));
    else if (k === 2) nodes.push(node("text", "text", x, y, 200, 60, z, { text: `Text ${i}`, fontSize: 24 }));
    else nodes.push(node("frame", "frame", x, y, 220, 220, 100000 + i, { title: `F${i}` }));
  }
  return { version: 1, nodes };
}

async function setZoom(browser, zoom) {
  await browser.execute((z) => window.__nookpaneTest.editor.setViewport({ x: 20, y: 20, zoom: z }), zoom);
}

// Level and labels of every node's root, once each node's level is what `wanted(node, level)` accepts and the
// reveal is over; fails with the nodes still off after a bounded wait.
async function settledRoots(browser, scene, wanted, what) {
  let last = null;
  try {
    await browser.waitUntil(
      async () => {
        last = await browser.execute((ids) => {
          const c = window.__nookpaneTest.canvas;
          const stats = window.__nookpaneRenderStats;
          return {
            revealActive: !stats || stats.revealActive,
            roots: Object.fromEntries(ids.map((id) => [id, { level: c.level(id), labels: c.labels(id) }])),
          };
        }, scene.nodes.map((n) => n.id));
        return !last.revealActive && scene.nodes.every((n) => last.roots[n.id].labels !== null && wanted(n, last.roots[n.id].level));
      },
      { timeout: 60000, interval: 250 },
    );
  } catch {
    const off = scene.nodes.filter((n) => !last || last.roots[n.id].labels === null || !wanted(n, last.roots[n.id].level));
    assert.fail(`${what}: still off after 60 s (reveal active: ${last?.revealActive}): ${off.map((n) => `${n.id}@${last?.roots[n.id].level}`).join(", ")}`);
  }
  return last.roots;
}

const near = (rgb, want) => !!rgb && rgb.every((v, i) => Math.abs(v - want[i]) <= 12);

// How two pictures of one region differ: channels more than 24 apart, and the largest difference.
function pixelsOff(a, b) {
  let worst = 0;
  let off = 0;
  for (let i = 0; i < a.length; i++) {
    const d = Math.abs(a[i] - b[i]);
    worst = Math.max(worst, d);
    if (d > 24) off++;
  }
  return { off, worst };
}

// A drag with Space held, from a point of the canvas (`origin` is the canvas's place in the window).
async function spacePan(browser, origin, dx, dy, from = [500, 300]) {
  const at = (x, y) => ({ x: Math.round(origin.left + x), y: Math.round(origin.top + y), origin: "viewport" });
  await browser.action("key").down("\uE00D").perform(true);
  let chain = browser.action("pointer", { parameters: { pointerType: "mouse" } }).move(at(...from)).down({ button: 0 });
  for (let k = 1; k <= 6; k++) chain = chain.move({ ...at(from[0] + (dx * k) / 6, from[1] + (dy * k) / 6), duration: 40 });
  await chain.up({ button: 0 }).perform();
  await browser.action("key").up("\uE00D").perform();
}

// A steady drag with Space held: the pointer moves `step` pixels at a time, each move once the canvas has drawn
// a frame since the last (so a loaded machine, drawing fewer frames, is not dragged further between two), until
// `done(state)` holds for the picture's state after a move or `max` moves were made. Near the canvas's left or top
// edge the pointer lets go and takes hold again from `from`.
async function steadySpacePan(browser, origin, step, done, { from = [900, 560], max = 200 } = {}) {
  const at = (x, y) => ({ x: Math.round(origin.left + x), y: Math.round(origin.top + y), origin: "viewport" });
  const mouse = () => browser.action("pointer", { parameters: { pointerType: "mouse" } });
  await browser.action("key").down("\uE00D").perform(true);
  let [x, y] = from;
  await mouse().move(at(x, y)).down({ button: 0 }).perform(true);
  let s = null;
  for (let k = 0; k < max; k++) {
    if (x + step[0] < 40 || y + step[1] < 40) {
      await mouse().up({ button: 0 }).perform(true);
      [x, y] = from;
      await mouse().move(at(x, y)).down({ button: 0 }).perform(true);
    }
    x += step[0];
    y += step[1];
    await mouse().move(at(x, y)).perform(true);
    s = await browser.executeAsync((finish) => requestAnimationFrame(() => {
      const t = window.__nookpaneTest;
      finish({ ...t.canvas.viewPicture(), complete: t.canvas.viewComplete(), v: t.editor.getMeta().viewport });
    }));
    if (done(s)) break;
  }
  await mouse().up({ button: 0 }).perform();
  await browser.action("key").up("\uE00D").perform();
  return s;
}

const viewPictureState = (browser) =>
  browser.execute(() => ({ ...window.__nookpaneTest.canvas.viewPicture(), v: window.__nookpaneTest.editor.getMeta().viewport }));

// A region of the canvas as the window shows it once the last frame has reached the screen (a loaded machine
// may show the one before for a while).
async function settledPixels(browser, region) {
  let last = await canvasPixels(browser, region);
  for (let i = 0; i < 10; i++) {
    await new Promise((r) => setTimeout(r, 150));
    const now = await canvasPixels(browser, region);
    if (now.equals(last)) return now;
    last = now;
  }
  return last;
}

// Colour [r, g, b] the window shows at a point of the canvas.
async function canvasPixel(browser, x, y) {
  const px = await canvasPixels(browser, { x, y, w: 1, h: 1 });
  return px && [px[0], px[1], px[2]];
}

// How many pixels of a rectangle of the canvas the window shows in each of the given colours.
async function canvasColourCounts(browser, rect, colours) {
  const px = await canvasPixels(browser, rect);
  if (!px) return null;
  const counts = colours.map(() => 0);
  for (let i = 0; i < px.length; i += 4) colours.forEach((c, j) => near([px[i], px[i + 1], px[i + 2]], c) && counts[j]++);
  return counts;
}

// Labels each kind's root shows at full detail (beyond the body and its clip, which every boxed kind has).
const FULL_LABELS = {
  sticky: ["nookpane-shadow", "nookpane-bg", "nookpane-text-wrap", "nookpane-main-text"],
  answer: ["nookpane-bg", "nookpane-answer-summary", "nookpane-answer-chevron", "nookpane-answer-divider", "nookpane-answer-body", "nookpane-main-text"],
  shape: ["nookpane-bg", "nookpane-shape-text"],
  text: ["nookpane-text-wrap", "nookpane-main-text"],
  code: ["nookpane-code", "nookpane-bg", "nookpane-code-texture"],
  frame: ["nookpane-frame-title", "nookpane-bg"],
  image: ["nookpane-bg"],
  video: ["nookpane-bg", "nookpane-video-badge", "nookpane-video-label"],
  pdf: ["nookpane-bg", "nookpane-pdf-label"],
  file: [],
  board: [],
  web: [],
  agentRun: ["nookpane-bg", "nookpane-agentrun-head", "nookpane-agentrun-title", "nookpane-agentrun-body"],
  conn: [],
  drawing: ["nookpane-ink"],
  kb: ["nookpane-bg"],
  kg: ["nookpane-bg"],
  kc: ["nookpane-card-divider", "nookpane-card-body-wrap", "nookpane-card-body"],
};

// Labels of the simplified forms at the row level; text turns into row bars, a shape's text is left out.
const SIMPLE_LABELS = {
  sticky: ["nookpane-bg", "nookpane-char-blocks"],
  answer: ["nookpane-bg", "nookpane-char-blocks"],
  shape: ["nookpane-bg"],
  text: ["nookpane-char-blocks"],
  code: ["nookpane-code", "nookpane-bg"],
  frame: ["nookpane-frame-title", "nookpane-bg"],
  image: ["nookpane-bg"],
  video: ["nookpane-bg"],
  pdf: ["nookpane-bg", "nookpane-pdf-lod"],
  board: ["nookpane-char-blocks"],
  web: [],
  agentRun: ["nookpane-bg", "nookpane-char-blocks"],
  conn: [],
  drawing: ["nookpane-ink"],
  kb: ["nookpane-bg", "nookpane-char-blocks"],
  kg: ["nookpane-bg", "nookpane-char-blocks"],
  kc: ["nookpane-bg", "nookpane-char-blocks"],
};

const prefix = (n) => n.id.slice(0, n.id.lastIndexOf("_"));
const unboxed = (n) => n.type === "connector" || n.type === "drawing";

function checkLabels(scene, roots, table, level) {
  const problems = [];
  for (const n of scene.nodes) {
    const labels = roots[n.id].labels;
    const has = (label) => labels.includes(label);
    const simplified = level > 0 && n.type !== "fileLink";
    const want = simplified ? SIMPLE_LABELS[prefix(n)] : FULL_LABELS[prefix(n)];
    const missing = want.filter((l) => !has(l));
    if (!unboxed(n) && !has("nookpane-body")) missing.push("nookpane-body");
    if (!unboxed(n) && !simplified && !has("nookpane-clip")) missing.push("nookpane-clip");
    if (missing.length) problems.push(`${n.type} (${n.id}) lacks ${missing.join(", ")}; has ${labels.join(", ")}`);
    if (unboxed(n) && has("nookpane-body")) problems.push(`${n.type} has a body`);
    if (simplified) {
      const fullOnly = ["nookpane-clip", "nookpane-main-text", "nookpane-shape-text", "nookpane-answer-summary", "nookpane-card-body", "nookpane-pdf-label", "nookpane-video-label", "nookpane-agentrun-title"];
      const stale = fullOnly.filter(has);
      if (stale.length) problems.push(`${n.type} (${n.id}) keeps full-detail parts at level ${roots[n.id].level}: ${stale.join(", ")}`);
    }
  }
  assert.deepEqual(problems, []);
}

describe("board canvas", () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => {
    await app?.close();
  });

  test("every kind shows its labelled parts at each level of detail, and full detail again when zoomed back", async () => {
    const scene = everyKindScene();
    await loadBoard(app.browser, scene, { x: 20, y: 20, zoom: 0.5 });
    const host = await app.browser.execute(() => {
      const el = document.querySelector(".nookpane-canvas-host");
      return { bg: el?.getAttribute("data-bg"), first: el?.firstElementChild?.className };
    });
    assert.deepEqual(host, { bg: "grid", first: "nookpane-board-canvas" });

    const full = await settledRoots(app.browser, scene, (_, level) => level === 0, "zoom 0.5");
    checkLabels(scene, full, FULL_LABELS, 0);

    // Small text turns into character blocks first.
    await setZoom(app.browser, 0.1);
    const blocks = await settledRoots(
      app.browser,
      scene,
      (n, level) => (["sticky", "text"].includes(n.type) ? level === 1 : true),
      "zoom 0.1",
    );
    for (const n of scene.nodes.filter((n) => ["sticky", "text"].includes(n.type))) {
      assert.ok(blocks[n.id].labels.includes("nookpane-char-blocks"), `${n.id} at zoom 0.1: ${blocks[n.id].labels}`);
      assert.ok(!blocks[n.id].labels.includes("nookpane-main-text"), `${n.id} at zoom 0.1 keeps its rich text`);
    }

    // Far out every node but the file link is simplified; nodes with text become row bars, nodes without stay at 1.
    const withText = new Set(["sticky", "text", "shape", "kanbanCard"]);
    const noText = new Set(["image", "video", "pdf", "web", "drawing"]);
    await setZoom(app.browser, 0.01);
    const far = await settledRoots(
      app.browser,
      scene,
      (n, level) => (n.type === "fileLink" ? level === 0 : withText.has(n.type) ? level === 2 : noText.has(n.type) ? level === 1 : level >= 1),
      "zoom 0.01",
    );
    checkLabels(scene, far, SIMPLE_LABELS, 2);

    await setZoom(app.browser, 0.5);
    const back = await settledRoots(app.browser, scene, (_, level) => level === 0, "back at zoom 0.5");
    checkLabels(scene, back, FULL_LABELS, 0);

    // The host follows the board's background.
    await app.browser.execute(() => window.__nookpaneTest.editor.setBackground("dots"));
    await app.browser.waitUntil(
      async () => (await app.browser.execute(() => document.querySelector(".nookpane-canvas-host")?.getAttribute("data-bg"))) === "dots",
      { timeout: 5000, interval: 100, timeoutMsg: "the canvas host did not take the dots background" },
    );
  });

  test("the board is drawn with smoothed edges and a stencil for clip masks, into a buffer without depth", async () => {
    const attributes = await app.browser.execute(() => {
      const canvas = document.querySelector(".nookpane-canvas-host canvas");
      const { antialias, stencil, depth, alpha } = canvas.getContext("webgl2")?.getContextAttributes() ?? {};
      return { antialias, stencil, depth, alpha };
    });
    assert.deepEqual(attributes, { antialias: true, stencil: true, depth: false, alpha: false });
  });

  test("a code block shows its code coloured by its language, with line numbers", async () => {
    serial = 0;
    const text = "return 1\nreturn 2";
    // Clear of the tool bar on the left.
    const block = node("code", "code", 200, 40, 600, 180, 500001, { text, language: "JS", fontSize: 48, theme: "dark" });
    await showBoardThroughSeam(app.browser, { version: 1, nodes: [block] }, { title: "Code", viewport: { x: 0, y: 0, zoom: 1 } });
    // github-dark: keywords, numbers, line numbers.
    const keyword = [0xf9, 0x75, 0x83];
    const number = [0x79, 0xb8, 0xff];
    const lineNumber = [0x6e, 0x76, 0x81];
    let counts = null;
    try {
      await app.browser.waitUntil(
        async () => {
          counts = await canvasColourCounts(app.browser, { x: 200, y: 40, w: 600, h: 180 }, [keyword, number, lineNumber]);
          return !!counts && counts.every((n) => n > 40);
        },
        { timeout: 30000, interval: 500 },
      );
    } catch {
      assert.fail(`the code block did not show keyword, number and line-number colours: ${JSON.stringify(counts)}`);
    }
  });

  test("one commit on a 2,000-node board re-signs one node, and a pan visits no node roots", async () => {
    const scene = mixedScene(2000);
    // Loaded without the reveal: building 2,000 roots frame by frame under software rendering takes long, and the
    // checks below are about what happens after the board is shown.
    await app.browser.execute((text) => {
      window.__nookpaneTest.editor.load(JSON.parse(text), { title: "Large", viewport: { x: 20, y: 20, zoom: 1 } });
    }, JSON.stringify(scene));
    const target = scene.nodes[0].id;
    // The first node is in view; wait until its root is built and the load has been drawn.
    await app.browser.waitUntil(
      async () =>
        await app.browser.execute((id) => {
          const s = window.__nookpaneRenderStats;
          return !!s && !s.revealActive && s.sceneRev === window.__nookpaneTest.editor.sceneRev && window.__nookpaneTest.canvas?.level(id) === 0;
        }, target),
      { timeout: 60000, interval: 250, timeoutMsg: "the 2,000-node board did not settle within 60 s" },
    );

    const commit = await app.browser.execute((id) => {
      const editor = window.__nookpaneTest.editor;
      editor.commit((draft) => {
        draft.nodes.find((n) => n.id === id).props.text = "Changed";
      });
      // The canvas redraws once per frame; flushing does that frame's redraw now, so the stats are this commit's.
      window.__nookpaneTest.canvas.flush();
      const s = window.__nookpaneRenderStats;
      return { incremental: s.incremental, signatureComputations: s.signatureComputations, dirtyCount: s.dirtyCount, sceneRev: s.sceneRev, editorRev: editor.sceneRev, labels: window.__nookpaneTest.canvas.labels(id) };
    }, target);
    assert.equal(commit.sceneRev, commit.editorRev, "the commit was not drawn");
    assert.deepEqual(
      { incremental: commit.incremental, signatureComputations: commit.signatureComputations, dirtyCount: commit.dirtyCount },
      { incremental: true, signatureComputations: 1, dirtyCount: 1 },
    );
    assert.ok(commit.labels.includes("nookpane-main-text"));

    const pans = await app.browser.execute(() => {
      const editor = window.__nookpaneTest.editor;
      const out = [];
      for (let i = 1; i <= 5; i++) {
        const v = editor.getMeta().viewport;
        editor.setViewport({ x: v.x - 37, y: v.y - 21, zoom: v.zoom });
        window.__nookpaneTest.canvas.flush();
        const s = window.__nookpaneRenderStats;
        out.push({ nodeVisits: s.nodeVisits, signatureComputations: s.signatureComputations });
      }
      return out;
    });
    assert.deepEqual(pans, Array(5).fill({ nodeVisits: 0, signatureComputations: 0 }));
  });

  test("zoomed out to a whole board, the board is drawn from one still picture that follows an edit and a pan", async () => {
    const scene = mixedScene(1000);
    // A shape large enough to read its colour off the screen at this zoom, right of the grid.
    const big = node("shape", "big", 9000, 0, 4000, 4000, 700000, { kind: "rect", fill: "#1E88E5", stroke: "#1E88E5", strokeWidth: 2 });
    scene.nodes.push(big);
    const zoom = 0.015;
    await app.browser.execute((text, z) => {
      window.__nookpaneTest.editor.load(JSON.parse(text), { title: "Far", viewport: { x: 40, y: 40, zoom: z } });
    }, JSON.stringify(scene), zoom);
    const state = () => app.browser.execute(() => ({
      picture: window.__nookpaneTest.canvas?.farPicture() === true, still: window.__nookpaneTest.canvas?.pictureStill() === true,
      v: window.__nookpaneTest.editor.getMeta().viewport,
    }));
    // The colours shown at the shape's centre and a few pixels either side of its left edge, for the current
    // viewport: a picture copied out of its multisampled buffer with a shift would move the edge.
    const centre = async () => {
      const { picture, still, v } = await state();
      const [edgeX, midY] = [v.x + 9000 * v.zoom, v.y + 2000 * v.zoom];
      const [rgb, inside, outside] = [
        await canvasPixel(app.browser, v.x + 11000 * v.zoom, midY), await canvasPixel(app.browser, edgeX + 3, midY),
        await canvasPixel(app.browser, edgeX - 3, midY),
      ];
      return { picture: picture && still, rgb: near(inside, rgb) && !near(outside, rgb) ? rgb : [rgb, inside, outside] };
    };
    const waitFor = async (what, ok) => {
      let last = null;
      await app.browser
        .waitUntil(async () => ok((last = await centre())), { timeout: 60000, interval: 300 })
        .catch(() => assert.fail(`${what}: last saw ${JSON.stringify(last)}`));
    };
    await waitFor("the board taken as one picture, the shape blue", (s) => s.picture && near(s.rgb, [0x1e, 0x88, 0xe5]));

    await app.browser.execute((id) => {
      window.__nookpaneTest.editor.commit((draft) => {
        const n = draft.nodes.find((n) => n.id === id);
        // Loading matched the colours to palette swatches, which take precedence.
        delete n.props.fillSlot;
        delete n.props.strokeSlot;
        n.props.fill = n.props.stroke = "#D81B60";
      });
    }, big.id);
    await waitFor("the picture retaken after the edit, the shape pink", (s) => s.picture && near(s.rgb, [0xd8, 0x1b, 0x60]));

    await app.browser.execute((z) => window.__nookpaneTest.editor.setViewport({ x: 140, y: 95, zoom: z }), zoom);
    await waitFor("the picture moved with the pan", (s) => s.picture && near(s.rgb, [0xd8, 0x1b, 0x60]));

    await app.browser.execute(() => window.__nookpaneTest.editor.setViewport({ x: 40, y: 40, zoom: 0.05 }));
    await app.browser.waitUntil(async () => !(await state()).picture, { timeout: 10000, interval: 100, timeoutMsg: "the picture was kept closer in" });
  });

  test("panned by dragging, a dense view is drawn from one picture that only moves, retaken past its margin and after an edit", async () => {
    serial = 0;
    const nodes = [];
    for (let i = 0; i < 1200; i++) {
      const [x, y, z] = [(i % 40) * 100, Math.floor(i / 40) * 100, 500000 + i];
      const label = i % 2 === 0 ? { text: `N${i}`, fontSize: 14 } : {};
      nodes.push(node("shape", "cell", x, y, 80, 60, z, { kind: i % 2 ? "ellipse" : "rect", fill: "#E3F2FD", stroke: "#1E88E5", strokeWidth: 2, ...label }));
    }
    const origin = await showBoardThroughSeam(app.browser, { version: 1, nodes }, { title: "Dense", viewport: { x: 0, y: 0, zoom: 1 } });
    await app.browser.waitUntil(() => app.browser.execute(() => window.__nookpaneTest.canvas?.viewComplete() === true), {
      timeout: 60000, interval: 200, timeoutMsg: "the view was never complete",
    });
    const at = (x, y) => ({ x: Math.round(origin.left + x), y: Math.round(origin.top + y), origin: "viewport" });
    const pan = (dx, dy, from) => spacePan(app.browser, origin, dx, dy, from);
    const state = () => viewPictureState(app.browser);
    const region = { x: 100, y: 100, w: 400, h: 200 };
    const shown = () => settledPixels(app.browser, region);

    // A drag of a few quick moves may end before the layer has held still for the frames a picture waits for;
    // a steady one reaches it.
    // Until nothing waits to be built either: nodes still coming near as the drag ends would drop the picture.
    await steadySpacePan(app.browser, origin, [-4, -2], (p) => p.showing && p.complete, { from: [500, 300], max: 60 });
    let s = await state();
    assert.ok(s.showing, "no picture of the view during a steady pan");
    const taken = s.takes;

    const from = s.v;
    await pan(-60, -40); // within the margin
    s = await state();
    assert.deepEqual(s.v, { x: from.x - 60, y: from.y - 40, zoom: 1 });
    assert.deepEqual({ showing: s.showing, takes: s.takes }, { showing: true, takes: taken }, "the picture was redrawn for a pan within its margin");
    const fromPicture = await shown();

    // Once the pan has rested the picture is kept still, out of its multisampled buffer: moved away and back, it
    // shows the same picture (a few channels may differ where the still's copy meets an antialiased edge).
    await app.browser.waitUntil(() => app.browser.execute(() => window.__nookpaneTest.canvas.pictureStill()), {
      timeout: 10000, interval: 200, timeoutMsg: "the picture of the view was not kept still once the pan rested",
    });
    await pan(-5, 0);
    await pan(5, 0);
    s = await state();
    assert.deepEqual({ v: s.v, takes: s.takes }, { v: { x: from.x - 60, y: from.y - 40, zoom: 1 }, takes: taken });
    const still = await shown();
    const stillOff = pixelsOff(still, fromPicture);
    assert.ok(stillOff.off <= still.length / 200 && stillOff.worst <= 96,
      `the still picture of the view shows other pixels than the one drawn: ${stillOff.off} channels off, at most ${stillOff.worst}`);

    // A change to a node outside the region draws the layer itself once, and it must look the same.
    const far = nodes[4 * 40 + 7].id; // at (700, 400)
    await app.browser.execute((id) => window.__nookpaneTest.editor.commit((d) => void (d.nodes.find((n) => n.id === id).x += 10)), far);
    await app.browser.waitUntil(async () => !(await state()).showing, { timeout: 10000, interval: 50, timeoutMsg: "the picture outlived a change in the layer" });
    const live = await shown();
    const { off, worst } = pixelsOff(live, fromPicture);
    // Only where the picture's multisampling meets curved edges a little apart from the canvas's own: a shift or a
    // blur of half a pixel would change the edges of every box and label.
    assert.ok(off <= live.length / 200 && worst <= 96, `the picture differs from the layer drawn live: ${off} channels off, at most ${worst}`);

    // An edit inside the view: the next pan retakes the picture, showing the edit.
    const target = nodes[2 * 40 + 4]; // a rectangle at (400, 200)
    await app.browser.execute((id) => window.__nookpaneTest.editor.commit((d) => {
      const n = d.nodes.find((n) => n.id === id);
      delete n.props.fillSlot;
      n.props.fill = "#D81B60";
    }), target.id);
    await steadySpacePan(app.browser, origin, [-2, -2], (p) => p.showing && p.complete && p.takes > taken, { from: [500, 300], max: 60 });
    s = await state();
    assert.ok(s.showing && s.takes > taken, `the edit was not taken into a new picture: ${JSON.stringify(s)}`);
    const rgb = await canvasPixel(app.browser, s.v.x + target.x + 20, s.v.y + target.y + 45);
    assert.ok(near(rgb, [0xd8, 0x1b, 0x60]), `the edited node shows ${rgb}`);

    // A click selects the node: the selection is drawn above the picture, which stays as it was.
    const box = { x: s.v.x + target.x - 12, y: s.v.y + target.y - 12, w: 104, h: 84 };
    const unselected = await canvasPixels(app.browser, box);
    await app.browser.action("pointer", { parameters: { pointerType: "mouse" } })
      .move(at(box.x + 52, box.y + 22)).down({ button: 0 }).up({ button: 0 }).perform();
    const picked = await state();
    assert.deepEqual(await app.browser.execute(() => window.__nookpaneTest.editor.getSelection()), [target.id]);
    assert.deepEqual({ showing: picked.showing, takes: picked.takes }, { showing: true, takes: s.takes }, "a selection redrew the picture");
    await app.browser.waitUntil(async () => !(await canvasPixels(app.browser, box)).equals(unselected), {
      timeout: 10000, interval: 200, timeoutMsg: "the selection was not drawn over the picture",
    });

    // Past the margin: retaken around the new view.
    const before = s.takes;
    for (let k = 0; k < 3; k++) await pan(-300, 0, [700, 300]);
    // Nodes coming near the view are built over the next frames, and the layer is drawn live until they are.
    // Nudges until the layer is quiet again, a few at most.
    for (let k = 0; k < 8; k++) {
      await pan(-4, -4);
      s = await state();
      if (s.showing) break;
      await new Promise((r) => setTimeout(r, 500));
    }
    assert.ok(s.showing && s.takes > before, `a pan past the margin kept the old picture: ${JSON.stringify(s)}`);
  });

  test("a picture of the view retaken past its margin by drawing only strips looks as one drawn whole", async () => {
    serial = 0;
    const nodes = [];
    // Labelled boxes, ellipses, diagonal connectors and ink on a grid whose cells fall on no whole pixel at this
    // zoom: every strip edge cuts through antialiased edges and text.
    for (let i = 0; i < 1600; i++) {
      const [x, y, z] = [(i % 40) * 90, Math.floor(i / 40) * 70, 500000 + i];
      const k = i % 4;
      if (k === 0) nodes.push(node("shape", "cell", x, y, 74, 52, z, { kind: "rect", fill: "#E3F2FD", stroke: "#1E88E5", strokeWidth: 2, text: `N${i}`, fontSize: 14 }));
      else if (k === 1) nodes.push(node("shape", "cell", x, y, 74, 52, z, { kind: "ellipse", fill: "#FCE4EC", stroke: "#D81B60", strokeWidth: 1.5 }));
      else if (k === 2) nodes.push(node("connector", "conn", x, y, 150, 110, z, { startX: x, startY: y, endX: x + 150, endY: y + 110, waypoints: [] }));
      else nodes.push(node("drawing", "ink", x, y, 80, 50, z, { points: [{ x: 0, y: 40 }, { x: 20, y: 0 }, { x: 45, y: 45 }, { x: 80, y: 10 }], stroke: "#1a1a1a", strokeWidth: 3 }));
    }
    const origin = await showBoardThroughSeam(app.browser, { version: 1, nodes }, { title: "Strips", viewport: { x: -3.3, y: -7.7, zoom: 0.83 } });
    await app.browser.waitUntil(() => app.browser.execute(() => window.__nookpaneTest.canvas?.viewComplete() === true), {
      timeout: 60000, interval: 200, timeoutMsg: "the view was never complete",
    });
    const pan = (dx, dy, from) => spacePan(app.browser, origin, dx, dy, from);
    const size = await app.browser.execute(() => {
      const r = document.querySelector(".nookpane-canvas-host canvas").getBoundingClientRect();
      return { w: Math.floor(r.width), h: Math.floor(r.height) };
    });
    const whole = { x: 0, y: 0, ...size };

    // A short drag takes a picture once the layer has held still for a couple of its frames.
    let s = await steadySpacePan(app.browser, origin, [-4, -2], (p) => p.showing, { from: [Math.round(size.w / 2), Math.round(size.h / 2)], max: 60 });
    assert.ok(s.showing && !s.byStrips, `no whole picture of the view after a pan: ${JSON.stringify(s)}`);
    // Dragged on steadily until the picture is retaken around the view by its strips, whose edge then lies inside
    // the view. The nodes coming near are built over the frames before: the picture is kept all the way.
    const taken = s.takes;
    const at0 = s.v;
    let dropped = null;
    s = await steadySpacePan(app.browser, origin, [-12, -4], (p) => {
      if (!p.showing) dropped ??= p;
      return p.byStrips;
    }, { from: [Math.round(size.w * 0.7), Math.round(size.h * 0.6)] });
    assert.ok(s.showing && s.byStrips && s.strips > 0, `no strip retake: ${JSON.stringify(s)}, from ${JSON.stringify(at0)}`);
    assert.equal(dropped, null, "the picture was dropped during a steady pan");
    assert.equal(s.takes, taken + 1, "the picture was retaken whole during a steady pan");
    const byStrips = await settledPixels(app.browser, whole);
    const still = await viewPictureState(app.browser);
    assert.deepEqual({ byStrips: still.byStrips, takes: still.takes }, { byStrips: true, takes: s.takes }, "the strips' picture did not stay");
    const at = s.v;

    // An edit in the view drops the picture; a pan away and back takes it whole at the same view.
    const mid = { x: (size.w / 2 - at.x) / at.zoom, y: (size.h / 2 - at.y) / at.zoom };
    const edited = nodes.find((n) => n.type === "shape" && n.x <= mid.x && mid.x <= n.x + 90 && n.y <= mid.y && mid.y <= n.y + 70);
    await app.browser.execute((id) => window.__nookpaneTest.editor.commit((d) => void (d.nodes.find((n) => n.id === id).props.fill = "#FFF59D")), edited.id);
    await app.browser.waitUntil(async () => !(await viewPictureState(app.browser)).showing, { timeout: 10000, interval: 50, timeoutMsg: "the picture outlived an edit" });
    for (let k = 0; k < 8; k++) {
      await pan(-3, -3);
      await pan(3, 3);
      s = await viewPictureState(app.browser);
      if (s.showing) break;
    }
    assert.deepEqual(s.v, at);
    assert.ok(s.showing && !s.byStrips, `no whole picture at the same view: ${JSON.stringify(s)}`);
    const wholePicture = await settledPixels(app.browser, whole);

    // The two pictures lie on one texel grid but start at other texels, and the rasterizer's arithmetic from
    // another corner may move a text's filtered edge by one level or flip a sample on a curve's tip. A strip
    // misplaced by a pixel, a node left out of one or an edge blended in twice changes thousands.
    const ratio = Math.sqrt(byStrips.length / 4 / (size.w * size.h));
    const box = {
      x0: (at.x + edited.x * at.zoom - 4) * ratio, y0: (at.y + edited.y * at.zoom - 4) * ratio,
      x1: (at.x + (edited.x + 90) * at.zoom) * ratio, y1: (at.y + (edited.y + 70) * at.zoom) * ratio,
    };
    const row = Math.round(size.w * ratio);
    let off = 0;
    let far = 0;
    for (let i = 0; i < byStrips.length; i++) {
      const [x, y] = [(i >> 2) % row, Math.floor((i >> 2) / row)];
      if (x >= box.x0 && x <= box.x1 && y >= box.y0 && y <= box.y1) continue;
      const d = Math.abs(byStrips[i] - wholePicture[i]);
      if (d > 0) off++;
      if (d > 2) far++;
    }
    assert.ok(off <= byStrips.length / 2000 && far <= 60, `the strips differ from a whole picture: ${off} channels, ${far} by more than 2`);
  });

  test("a node dragged on a dense board seen whole is drawn over the kept picture, beneath a node stacked above it, and patched into it", async () => {
    serial = 0;
    const nodes = [];
    for (let i = 0; i < 2400; i++) {
      const [x, y, z] = [(i % 60) * 100, Math.floor(i / 60) * 100, 500000 + i];
      nodes.push(node("shape", "cell", x, y, 60, 40, z, { kind: i % 2 ? "ellipse" : "rect", fill: "#E3F2FD", stroke: "#1E88E5", strokeWidth: 2 }));
    }
    // Right of the grid: a red box stacked above every cell, and a blue one stacked above it further down.
    const red = node("shape", "red", 6150, 100, 80, 60, 503000, { kind: "rect", fill: "#E53935", stroke: "#E53935", strokeWidth: 2 });
    const cover = node("shape", "cover", 6100, 2000, 600, 900, 504000, { kind: "rect", fill: "#1E88E5", stroke: "#1E88E5", strokeWidth: 2 });
    nodes.push(red, cover);
    const v = { x: 40, y: 40, zoom: 0.12 };
    const origin = await showBoardThroughSeam(app.browser, { version: 1, nodes }, { title: "Dense whole", viewport: v });
    const probe = () => app.browser.execute(() => {
      const c = window.__nookpaneTest.canvas;
      const p = c?.viewPicture();
      return { picture: c?.farPicture() === true, lifted: c?.lifted() ?? -1, takes: p?.takes ?? -1, patches: p?.patches ?? -1 };
    });
    // Kept still once the frames have rested: nothing is left to change the layer before the drag.
    await app.browser.waitUntil(() => app.browser.execute(() => window.__nookpaneTest.canvas?.pictureStill() === true), {
      timeout: 60000, interval: 200, timeoutMsg: "the board was never one still picture",
    });
    const screen = (wx, wy) => [v.x + wx * v.zoom, v.y + wy * v.zoom];
    const at = ([x, y]) => ({ x: Math.round(origin.left + x), y: Math.round(origin.top + y), origin: "viewport" });
    const mouse = () => app.browser.action("pointer", { parameters: { pointerType: "mouse" } });
    const steps = (chain, from, to) => {
      for (let k = 1; k <= 6; k++) chain = chain.move({ ...at([from[0] + ((to[0] - from[0]) * k) / 6, from[1] + ((to[1] - from[1]) * k) / 6]), duration: 30 });
      return chain;
    };
    const start = screen(6190, 130);
    const open = screen(6190, 1000); // empty board below the red box
    const under = screen(6400, 2450); // inside the blue box
    const size = await app.browser.execute(() => {
      const r = document.querySelector(".nookpane-canvas-host canvas").getBoundingClientRect();
      return { w: Math.floor(r.width), h: Math.floor(r.height) };
    });
    const whole = { x: 0, y: 0, ...size };

    // Pressed on the red box and let rest first: what the press itself changes (the box selected) is taken into the
    // picture before the count starts, whichever frame it lands in.
    await mouse().move(at(start)).down({ button: 0 }).perform(true);
    await app.browser.pause(300);
    await app.browser.waitUntil(async () => (await probe()).picture, { timeout: 10000, interval: 100, timeoutMsg: "the pressed board was not one picture" });
    await app.browser.pause(500);
    const pressed = await probe();
    // Held at an empty spot: the picture retaken once, where the red box was alone, without it; the box is drawn
    // over it.
    await steps(mouse(), start, open).perform(true);
    const heldPixels = await settledPixels(app.browser, whole);
    let s = await probe();
    assert.deepEqual({ ...s, lifted: s.lifted > 0 }, { picture: true, lifted: true, takes: pressed.takes + 1, patches: pressed.patches + 1 },
      "the picture was not kept through the drag");
    assert.ok(near(await canvasPixel(app.browser, ...open), [0xe5, 0x39, 0x35]), "the dragged box is not drawn where it was dragged");

    // Under the blue box, drawn after it: the layer is drawn as it stands, the red box beneath the blue.
    await steps(mouse(), open, under).perform(true);
    await settledPixels(app.browser, { x: Math.round(under[0]) - 5, y: Math.round(under[1]) - 5, w: 10, h: 10 });
    s = await probe();
    assert.equal(s.lifted, 0, "the dragged box stayed above the picture under a box stacked above it");
    assert.ok(near(await canvasPixel(app.browser, ...under), [0x1e, 0x88, 0xe5]), "the dragged box was drawn over the box stacked above it");

    // Back at the empty spot and let go: once it rests, the box is in the picture again.
    await steps(mouse(), under, open).up({ button: 0 }).perform();
    await app.browser.waitUntil(async () => {
      const p = await probe();
      return p.picture && p.lifted === 0;
    }, { timeout: 10000, interval: 100, timeoutMsg: "the dropped box was not taken into the picture" });
    const dropped = await settledPixels(app.browser, whole);
    const moved = await app.browser.execute((id) => window.__nookpaneTest.editor.getNode(id), red.id);
    const [px, py] = [at(open).x - at(start).x, at(open).y - at(start).y].map((d) => d / v.zoom);
    assert.ok(Math.abs(moved.x - red.x - px) < 1 && Math.abs(moved.y - red.y - py) < 1, `the box was dropped at ${moved.x}, ${moved.y}`);

    // The picture held through the drag and the one retaken with the box in it show the same board: where the box
    // was, and everywhere but around the box at its new place (its selection's handles show once it is dropped).
    const ratio = Math.sqrt(heldPixels.length / 4 / (size.w * size.h));
    const row = Math.round(size.w * ratio);
    const [bx, by] = screen(moved.x, moved.y);
    let off = 0;
    for (let i = 0; i < heldPixels.length; i++) {
      const [x, y] = [(i >> 2) % row / ratio, Math.floor((i >> 2) / row) / ratio];
      if (x >= bx - 24 && x <= bx + 80 * v.zoom + 24 && y >= by - 48 && y <= by + 60 * v.zoom + 24) continue;
      if (Math.abs(heldPixels[i] - dropped[i]) > 24) off++;
    }
    assert.ok(off <= 8, `the picture held through the drag differs from the one retaken after it: ${off} channels`);

    // Let go of the selection (its handles would cover so small a box), then dragged a little further and let go at
    // once: lifted and put back, the picture patched where the box was and where it is, and the same as one taken
    // whole.
    const empty = screen(6190, 3500);
    await mouse().move(at(empty)).down({ button: 0 }).up({ button: 0 }).perform();
    const grab = screen(moved.x + 40, moved.y + 30);
    const further = screen(moved.x + 40 + 150, moved.y + 30 + 250);
    s = await probe();
    await steps(mouse().move(at(grab)).down({ button: 0 }), grab, further).up({ button: 0 }).perform();
    await app.browser.waitUntil(async () => {
      const p = await probe();
      return p.picture && p.lifted === 0 && p.patches === s.patches + 2;
    }, { timeout: 10000, interval: 100, timeoutMsg: "the second drag did not patch the picture twice" });
    assert.equal((await probe()).takes, s.takes + 2);
    const again = await app.browser.execute((id) => window.__nookpaneTest.editor.getNode(id), red.id);
    assert.deepEqual([again.width, again.height], [80, 60]);
    const patched = await settledPixels(app.browser, whole);
    // Another background and back: the board is walked, and its picture taken whole.
    const taken = (await probe()).takes;
    const bg = await app.browser.execute(() => window.__nookpaneTest.editor.getMeta().background ?? "grid");
    await app.browser.execute((b) => window.__nookpaneTest.editor.setBackground(b === "blank" ? "grid" : "blank"), bg);
    await app.browser.waitUntil(async () => !(await probe()).picture, { timeout: 10000, interval: 50, timeoutMsg: "the picture outlived a walk of the board" });
    await app.browser.execute((b) => window.__nookpaneTest.editor.setBackground(b), bg);
    await app.browser.waitUntil(async () => {
      const p = await probe();
      return p.picture && p.takes > taken;
    }, { timeout: 30000, interval: 100, timeoutMsg: "the picture was not taken whole again" });
    const retaken = await settledPixels(app.browser, whole);
    let differ = 0;
    let far = 0;
    for (let i = 0; i < patched.length; i++) {
      const d = Math.abs(patched[i] - retaken[i]);
      if (d > 0) differ++;
      if (d > 2) far++;
    }
    assert.ok(differ <= patched.length / 2000 && far <= 60, `the patched picture differs from one taken whole: ${differ} channels, ${far} by more than 2`);
  });

  test("labelled boxes and ink strokes are drawn in a few batches, without a stencil pass", async () => {
    serial = 0;
    const nodes = [];
    for (let i = 0; i < 96; i++) {
      const [x, y, z] = [(i % 12) * 110, Math.floor(i / 12) * 90, 500000 + i];
      if (i % 2 === 0) nodes.push(node("shape", "rect", x, y, 90, 70, z, { kind: "rect", text: `Item ${i}`, fill: "#E3F2FD", stroke: "#1E88E5", strokeWidth: 2 }));
      else {
        const points = Array.from({ length: 30 }, (_, j) => ({ x: (90 * j) / 29, y: 35 + 20 * Math.sin(j / 3) }));
        nodes.push(node("drawing", "ink", x, y, 90, 70, z, { points, stroke: "#172B4D", strokeWidth: 3 }));
      }
    }
    await app.browser.execute((text) => {
      window.__nookpaneTest.editor.load(JSON.parse(text), { title: "Batches", viewport: { x: 10, y: 10, zoom: 1 } });
    }, JSON.stringify({ version: 1, nodes }));
    await app.browser.waitUntil(() => app.browser.execute(() => window.__nookpaneTest.canvas?.viewComplete() === true), {
      timeout: 60000, interval: 200, timeoutMsg: "the view was never complete",
    });
    // The GL calls of the pan's frame: a still board draws nothing, so counting runs from just before the pan until
    // the first frame callback after something was drawn (the pan may be drawn at once or a frame or two later).
    const calls = await app.browser.executeAsync((done) => {
      const canvas = document.querySelector(".nookpane-canvas-host canvas");
      const gl = canvas.getContext("webgl2") ?? canvas.getContext("webgl");
      const counts = { drawElements: 0, drawArrays: 0, stencilFunc: 0 };
      const real = {};
      for (const name of Object.keys(counts)) {
        real[name] = gl[name];
        gl[name] = (...args) => {
          counts[name]++;
          return real[name].apply(gl, args);
        };
      }
      let waited = 0;
      const settle = () => {
        if (counts.drawElements + counts.drawArrays > 0 || ++waited > 60) {
          for (const name of Object.keys(counts)) gl[name] = real[name];
          done(counts);
        } else requestAnimationFrame(settle);
      };
      const editor = window.__nookpaneTest.editor;
      const v = editor.getMeta().viewport;
      editor.setViewport({ x: v.x - 3, y: v.y - 2, zoom: v.zoom });
      requestAnimationFrame(settle);
    });
    assert.ok(calls.drawElements > 0, "the pan drew no frame");
    assert.equal(calls.stencilFunc, 0, `labels that fit their boxes were clipped: ${JSON.stringify(calls)}`);
    // The grid, then the boxes and strokes between two labels in one batch and each label in one of its own (a
    // batch draws from one texture): about two a label, none for each box or stroke.
    const labels = nodes.filter((n) => n.props.text).length;
    assert.ok(calls.drawElements + calls.drawArrays <= 2 * labels + 12, `drawn in too many batches: ${JSON.stringify(calls)}`);
  });

  test("an untouched board asks for no animation frames once it has settled", async () => {
    await loadBoard(app.browser, mixedScene(60), { x: 20, y: 20, zoom: 1 });
    await app.browser.waitUntil(() => app.browser.execute(() => window.__nookpaneTest.canvas?.viewComplete() === true), {
      timeout: 60000, interval: 200, timeoutMsg: "the view was never complete",
    });
    // Fades, hand-overs and rich-text rasters end within a few seconds; then nothing may keep a frame loop going.
    const asked = await app.browser.executeAsync((done) => {
      const real = window.requestAnimationFrame;
      let quietSince = performance.now();
      let count = 0;
      window.requestAnimationFrame = (cb) => {
        count++;
        quietSince = performance.now();
        return real.call(window, cb);
      };
      const started = performance.now();
      const check = () => {
        const now = performance.now();
        if (now - quietSince >= 1500 || now - started > 20000) {
          window.requestAnimationFrame = real;
          done({ quiet: now - quietSince >= 1500, count });
        } else setTimeout(check, 100);
      };
      check();
    });
    assert.ok(asked.quiet, `frames kept being asked for: ${asked.count} in 20 s`);
  });
});
