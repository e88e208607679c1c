// Video in the real program: a small WebM chosen through the toolbar's Video button (the file dialog's answer
// queued through the automation seam), embedded through the import question, shown with its poster, played and
// paused by double clicks and by the bar over the selected video. While it plays the canvas keeps asking for frames; once paused it stops asking.
import { after, before, describe, test } from "node:test";
import assert from "node:assert/strict";
import fs from "node:fs";
import path from "node:path";
import { launch, showBoardThroughSeam } from "./harness.mjs";
import { answerNextDialog, useEnglish, waitFor } from "./session_helpers.mjs";

const FIXTURE = path.resolve("testdata/media/ball.webm");

describe("video nodes", { timeout: 240000 }, () => {
  let app;
  before(async () => {
    app = await launch();
  });
  after(async () => app?.close());

  test("pick, embed, poster, double click plays, frames stop when paused", async () => {
    const { browser, dirs } = app;
    await useEnglish(browser);
    const origin = await showBoardThroughSeam(browser, { version: 1, nodes: [] }, { title: "Video", viewport: { x: 0, y: 0, zoom: 1 } });
    const file = path.join(dirs.home, "ball.webm");
    fs.copyFileSync(FIXTURE, file);

    await answerNextDialog(browser, file);
    await (await browser.$('[data-tool-button="video"]')).click();
    const embed = await browser.$('.nookpane-video-ask [data-choice="embed"]');
    await embed.waitForDisplayed({ timeout: 10000 });
    await embed.click();

    await waitFor(browser, () => window.__nookpaneTest.editor.getScene().nodes.some((n) => n.type === "video"), "no video node was added", 30000);
    const node = await browser.execute(() => window.__nookpaneTest.editor.getScene().nodes.find((n) => n.type === "video"));
    assert.deepEqual([node.props.pixelWidth, node.props.pixelHeight, node.width, node.height], [160, 90, 160, 90]);
    assert.equal(node.props.mimeType, "video/webm");
    assert.ok(Math.abs(node.props.duration - 3) < 0.2, `duration ${node.props.duration}`);
    assert.match(node.props.assetId, /^vid_[0-9a-f]{8}$/);
    assert.match(node.props.posterAssetId, /^img_[0-9a-f]{8}$/);
    await browser.waitUntil(async () => (await browser.execute((id) => window.__nookpaneTest.imageStatus(id), node.props.posterAssetId)) === "ready:static:160x90", {
      timeout: 10000, interval: 200, timeoutMsg: "the poster is not a 160 × 90 picture",
    });
    assert.equal(await browser.$(".nookpane-video-ask").isExisting(), false);

    const video = () => browser.execute((id) => window.__nookpaneTest.video(id), node.props.assetId);
    await browser.waitUntil(async () => (await video()).status === "ready:160x90", { timeout: 20000, interval: 200, timeoutMsg: "the video did not load" });
    await browser.waitUntil(async () => {
      const labels = await browser.execute((id) => window.__nookpaneTest.canvas?.labels(id) ?? [], node.id);
      return labels.includes("nookpane-video");
    }, { timeout: 10000, interval: 200, timeoutMsg: "the canvas does not show the video" });

    // Frames the page asks for, counted from here on.
    await browser.execute(() => {
      window.__frameAsks = 0;
      const ask = window.requestAnimationFrame.bind(window);
      window.requestAnimationFrame = (cb) => {
        window.__frameAsks++;
        return ask(cb);
      };
    });
    const asksOver = async (ms) => {
      const before = await browser.execute(() => window.__frameAsks);
      await browser.pause(ms);
      return (await browser.execute(() => window.__frameAsks)) - before;
    };
    const centre = { x: Math.round(origin.left + node.x + node.width / 2), y: Math.round(origin.top + node.y + node.height / 2), origin: "viewport" };
    const doubleClick = () =>
      browser.action("pointer", { parameters: { pointerType: "mouse" } }).move(centre).down({ button: 0 }).up({ button: 0 }).pause(60).down({ button: 0 }).up({ button: 0 }).perform();

    assert.ok((await asksOver(800)) <= 2, "a still board keeps asking for frames");
    // The clip is 3 s long; looping keeps it playing while frames are counted (setup, as the loop button would).
    await browser.execute((id) => window.__nookpaneTest.editor.commit((_d, tools) => void (tools.node(id).props.loop = true)), node.id);
    await doubleClick();
    await browser.waitUntil(async () => (await video()).playing, { timeout: 10000, interval: 100 }).catch(async () => {
      const state = await browser.execute((id) => ({ sel: window.__nookpaneTest.editor.getSelection(), node: window.__nookpaneTest.editor.getNode(id) }), node.id);
      assert.fail(`a double click did not play the video: ${JSON.stringify(await video())} ${JSON.stringify(state)}`);
    });
    await browser.waitUntil(async () => (await video()).currentTime > 0.3, { timeout: 10000, interval: 100, timeoutMsg: "the video does not advance" });
    // Software drawing under a loaded machine is slow: what tells the two apart is frames that keep coming versus none.
    const asksAtStart = await browser.execute(() => window.__frameAsks);
    await browser.waitUntil(async () => (await browser.execute(() => window.__frameAsks)) - asksAtStart >= 20, {
      timeout: 30000, interval: 250, timeoutMsg: "a playing video does not keep asking for frames",
    });

    await doubleClick();
    await browser.waitUntil(async () => !(await video()).playing, { timeout: 10000, interval: 100, timeoutMsg: "a second double click did not pause" });
    await browser.pause(500);
    const pausedAsks = await asksOver(2000);
    assert.ok(pausedAsks <= 2, `a paused video asked for ${pausedAsks} frames`);

    // The selected video's bar plays and pauses it too, and shows where it is.
    const play = await browser.$(".nookpane-video-bar [data-video-play]");
    await play.waitForDisplayed({ timeout: 10000 });
    await play.click();
    await browser.waitUntil(async () => (await video()).playing, { timeout: 10000, interval: 100, timeoutMsg: "the bar's play button did not play" });
    await browser.waitUntil(async () => /^\d+:\d\d \/ 0:03$/.test(await (await browser.$(".nookpane-video-bar .nookpane-video-time")).getText()), {
      timeout: 5000, interval: 200, timeoutMsg: "the bar does not show the time",
    });
    await play.click();
    await browser.waitUntil(async () => !(await video()).playing, { timeout: 10000, interval: 100, timeoutMsg: "the bar's button did not pause" });
  });
});
