import { describe, expect, it } from "vitest";
import type { WebProps } from "../../board/types";
import { cardHistory, frameLayout, frameSource, historyStep, navigatedProps, navigationTarget, zoomPercent, zoomedProps } from "./webCardRules";

describe("web card rules", () => {
  it.each([
    ["example.com/a/b?c", "https://example.com/a/b?c"],
    ["  HTTP://x  ", "HTTP://x"],
    ["https://example.com", "https://example.com"],
    ["word", null],
    ["a.b", null],
    ["", null],
    ["javascript:alert(1)", null],
    ["two words.com", null],
  ])("typing %j navigates to %j", (text, target) => expect(navigationTarget(text)).toBe(target));

  it("loads only http(s) addresses read from a board into a frame", () => {
    expect(frameSource("https://example.com/p?q")).toBe("https://example.com/p?q");
    for (const bad of ["javascript:alert(1)", "nookpane://localhost/index.html", "file:///etc/passwd", "data:text/html,x", "https://", "", undefined]) {
      expect(frameSource(bad)).toBeNull();
    }
  });

  it("keeps the last 30 addresses and drops forward entries on a new navigation", () => {
    let props: WebProps = { mode: "remote", url: "https://a.example/0" };
    for (let i = 1; i <= 31; i++) props = { ...props, ...navigatedProps(props, `https://a.example/${i}`) };
    expect(props.history).toHaveLength(30);
    expect(props.history![0]).toBe("https://a.example/2");
    expect(props.title).toBe("a.example");
    props = { ...props, ...historyStep(props, -1)! };
    props = { ...props, ...historyStep(props, -1)! };
    expect(props.url).toBe("https://a.example/29");
    props = { ...props, ...navigatedProps(props, "https://b.example/") };
    expect(props.history!.slice(-2)).toEqual(["https://a.example/29", "https://b.example/"]);
    expect(historyStep(props, 1)).toBeNull();
    expect(cardHistory({ url: "https://x/" })).toEqual({ history: ["https://x/"], index: 0 });
    expect(cardHistory({ history: ["https://x/", "https://y/"], historyIndex: 9 }).index).toBe(1);
  });

  it("shows page zoom only for cards saved with the current zoom scheme", () => {
    expect(zoomPercent({ zoom: 3, zoomVersion: 2 })).toBe("160%");
    expect(zoomPercent({ zoom: 3 })).toBe("100%");
    expect(zoomedProps({ zoom: 0.4, zoomVersion: 2 }, -0.1)).toEqual({ zoom: 0.35, zoomVersion: 2 });
    expect(zoomedProps({ zoom: 1.5 }, 0.1)).toEqual({ zoom: 1.1, zoomVersion: 2 });
  });

  it("scales the frame with the board and fills the card at every page zoom", () => {
    const f = frameLayout({ width: 700, height: 378 }, { zoom: 0.5, zoomVersion: 2 }, 2);
    expect(f.scale).toBeCloseTo(0.875);
    expect(f.width * f.scale).toBeCloseTo(700 * 2);
    expect(f.height * f.scale).toBeCloseTo(350 * 2);
  });
});
