import { expect, it, vi } from "vitest";
import { notifyCodeTokens, setCodeTokensCallback } from "./hooks";

it("colours announced while no canvas listens reach the next canvas once", () => {
  notifyCodeTokens();
  notifyCodeTokens();
  const canvas = vi.fn();
  setCodeTokensCallback(canvas);
  expect(canvas).toHaveBeenCalledTimes(1);
  notifyCodeTokens();
  expect(canvas).toHaveBeenCalledTimes(2);
  setCodeTokensCallback(null);
  const next = vi.fn();
  setCodeTokensCallback(next);
  expect(next).not.toHaveBeenCalled();
  setCodeTokensCallback(null);
});
