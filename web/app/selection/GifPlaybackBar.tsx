// Playback of a selected animated image: speed, stepping, play and pause, and a strip of its frames.
// Its texts are fixed English, like the other media bars.

import { useEffect, useMemo, useRef, useState } from "react";
import type { BoardEditor } from "../../board/editor/BoardEditor";
import type { BoardNode } from "../../board/types";
import { gifFrameThumbnails } from "../../canvas/media/imageMedia";
import { gifFrameCount } from "../../canvas/media/textureCache";
import type { ScreenRect } from "../../canvas/overlays";
import { useDialogPresence } from "../../settings/messages";
import { useFrameTick } from "../shell/frameTick";
import { gifPlaying, nextGifSpeed, steppedGifFrame } from "./flyoutValues";
import { updateNodeProps } from "../../board/ops/selection";
import { num, str } from "./writes";
import { useDirectOverlayPosition } from "./useDirectOverlayPosition";

export interface GifPlaybackBarProps {
  editor: BoardEditor;
  screenRect: ScreenRect | null;
  getScreenRect?: () => ScreenRect | null;
  dimmed: boolean;
}

function animatedImage(editor: BoardEditor): BoardNode | null {
  const ids = editor.getSelection();
  if (ids.length !== 1) return null;
  const n = editor.getNode(ids[0]);
  if (!n || n.type !== "image") return null;
  const mime = str(n.props.mimeType) ?? "";
  const asset = str(n.props.assetId);
  return /gif/i.test(mime) || (asset !== undefined && gifFrameCount(asset) > 1) ? n : null;
}

export function GifPlaybackBar(props: GifPlaybackBarProps) {
  const { editor } = props;
  useFrameTick(editor);
  const found = props.screenRect ? animatedImage(editor) : null;
  const { mounted, exiting } = useDialogPresence(!!found);
  const remembered = useRef<{ rect: ScreenRect; id: string } | null>(null);
  if (found && props.screenRect) remembered.current = { rect: props.screenRect, id: found.id };
  const node = found ?? (remembered.current ? (editor.getNode(remembered.current.id) ?? null) : null);
  const root = useRef<HTMLDivElement | null>(null);
  const [stripOpen, setStripOpen] = useState(false);
  const asset = node ? str(node.props.assetId) : undefined;
  const count = asset ? gifFrameCount(asset) : 0;
  useEffect(() => setStripOpen(false), [node?.id]);
  const thumbs = useMemo(() => (stripOpen && asset ? gifFrameThumbnails(asset, 56) : []), [stripOpen, asset, count]);
  useDirectOverlayPosition(editor, root, mounted, props.getScreenRect, props.screenRect ?? remembered.current?.rect ?? null, { gap: 10 });

  if (!mounted || !node) return null;
  const playing = gifPlaying(node);
  const frame = num(node.props.gifFrame) ?? 0;
  // Playback is how the picture is shown, not what it is, so it works on a locked image too.
  const set = (p: Record<string, unknown>) => updateNodeProps(editor, node.id, p);
  const step = (delta: number) => set({ gifPlaying: false, gifFrame: steppedGifFrame(frame, delta, count) });
  const rect = props.screenRect ?? remembered.current?.rect;
  const stripWidth = rect ? Math.min(560, Math.max(240, rect.w)) : 360;
  const cls = `nookpane-gif-bar${props.dimmed ? " is-dimmed" : ""}${exiting ? " is-exiting" : ""}`;
  return (
    <div ref={root} className={cls} role="toolbar" aria-label="GIF playback" onPointerDown={(e) => e.stopPropagation()}>
      <button type="button" className="nookpane-sel-btn" title="Playback speed" onClick={() => set({ gifSpeed: nextGifSpeed(node.props.gifSpeed) })}>
        x{num(node.props.gifSpeed) ?? 1}
      </button>
      <button type="button" className="nookpane-sel-btn" title="Previous frame" onClick={() => step(-1)}>
        ‹
      </button>
      <button
        type="button"
        className={`nookpane-sel-btn${playing ? " active" : ""}`}
        title={playing ? "Pause" : "Play"}
        onClick={() => set(playing ? { gifPlaying: false, gifFrame: undefined } : { gifPlaying: true })}
      >
        {playing ? "❚❚" : "▶"}
      </button>
      <button type="button" className="nookpane-sel-btn" title="Next frame" onClick={() => step(1)}>
        ›
      </button>
      <button type="button" className={`nookpane-sel-btn${stripOpen ? " active" : ""}`} title="Select frame" onClick={() => setStripOpen((o) => !o)}>
        ▤
      </button>
      {stripOpen && count > 0 ? (
        <div className="nookpane-gif-strip" style={{ maxWidth: stripWidth }}>
          {Array.from({ length: count }, (_, i) => (
            <button
              key={i}
              type="button"
              className={`nookpane-gif-frame${!playing && i === frame ? " is-current" : ""}`}
              title={`Frame ${i + 1}`}
              onClick={() => set({ gifPlaying: false, gifFrame: i })}
            >
              {thumbs[i] ? <img src={thumbs[i]} alt="" /> : <span className="nookpane-gif-frame-blank" />}
              <span>{i + 1}</span>
            </button>
          ))}
        </div>
      ) : null}
    </div>
  );
}
