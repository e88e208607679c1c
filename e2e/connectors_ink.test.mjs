// Ink and connectors in the real program, driven as a person does with WebDriver pointer and key actions: a pen
// stroke is drawn, two notes are joined with the connector tool, moving one note drags the connector's end with
// it, and the precision eraser takes half of the stroke away. The board is loaded through the automation seam.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import { launch, showBoardThroughSeam } from "./harness.mjs";

const sticky = (id, x, y) => ({ id, type: "sticky", x, y, width: 100, height: 100, rotation: 0, zIndex: 500000, props: { text: id, fill: "#FFE84A" } });
const scene = { version: 1, nodes: [sticky("sticky_a", 100, 100), sticky("sticky_b", 400, 100)] };

describe("connectors and ink", () => {
  let app;
  let origin;
  before(async () => {
    app = await launch();
    origin = await showBoardThroughSeam(app.browser, scene, { title: "Ink test", viewport: { x: 0, y: 0, zoom: 1 } });
  });
  after(async () => {
    await app?.close();
  });

  // World = host pixels at zoom 1 with the view at (0, 0); actions take viewport pixels.
  const at = (x, y) => ({ x: Math.round(origin.left + x), y: Math.round(origin.top + y), origin: "viewport" });
  async function drag(path) {
    const [first, ...rest] = path;
    let chain = app.browser.action("pointer", { parameters: { pointerType: "mouse" } }).move(at(...first)).down({ button: 0 });
    for (const p of rest) chain = chain.move({ ...at(...p), duration: 30 });
    await chain.up({ button: 0 }).perform();
  }
  const press = (key) => app.browser.action("key").down(key).up(key).perform();
  const nodes = () => app.browser.execute(() => {
    const e = window.__nookpaneTest.editor;
    return e.getScene().nodes.map((n) => {
      const p = n.props;
      const points = Array.isArray(p.points) ? p.points.map((q) => ({ x: n.x + q.x, y: n.y + q.y })) : null;
      return { id: n.id, type: n.type, x: n.x, y: n.y, props: { startId: p.startId, endId: p.endId, startX: p.startX, endX: p.endX, endY: p.endY }, points };
    });
  });
  const ofType = async (type) => (await nodes()).filter((n) => n.type === type);

  test("a pen stroke, a connector between two notes that follows a moved note, and half the stroke erased", async () => {
    // A pen stroke across empty board.
    await press("p");
    const stroke = [];
    for (let x = 100; x <= 500; x += 20) stroke.push([x, 500]);
    await drag(stroke);
    const drawings = await ofType("drawing");
    assert.equal(drawings.length, 1);
    const xs = drawings[0].points.map((p) => p.x);
    assert.ok(Math.min(...xs) <= 110 && Math.max(...xs) >= 490, `stroke from ${Math.min(...xs)} to ${Math.max(...xs)}`);

    // The connector tool from just inside a's right edge to just inside b's left edge: both ends attach.
    await press("v");
    await press("l");
    await drag([[196, 150], [300, 150], [404, 150]]);
    let [conn] = await ofType("connector");
    assert.ok(conn, "a connector was drawn");
    assert.equal(conn.props.startId, "sticky_a");
    assert.equal(conn.props.endId, "sticky_b");
    assert.equal(conn.props.endX, 400);

    // Move b with the select tool: the connector's end goes with it, its start stays on a.
    await press("v");
    await drag([[450, 130], [470, 140], [550, 230]]);
    const b = (await nodes()).find((n) => n.id === "sticky_b");
    assert.deepEqual({ x: b.x, y: b.y }, { x: 500, y: 200 });
    [conn] = await ofType("connector");
    assert.equal(conn.props.endId, "sticky_b");
    assert.equal(conn.props.endX, 500);
    assert.equal(conn.props.endY, 250);
    assert.equal(conn.props.startX, 200);

    // The precision eraser (E twice) along the right half of the stroke.
    await press("e");
    await press("e");
    const rub = [];
    for (let x = 300; x <= 540; x += 10) rub.push([x, 500]);
    await drag(rub);
    const left = await ofType("drawing");
    assert.equal(left.length, 1, "the left half stays as one drawing");
    const kept = left[0].points.map((p) => p.x);
    assert.ok(Math.min(...kept) <= 110, `the left end stays (${Math.min(...kept)})`);
    assert.ok(Math.max(...kept) < 300, `the right half is gone (${Math.max(...kept)})`);
  });
});
