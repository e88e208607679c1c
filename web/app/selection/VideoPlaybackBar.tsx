// Playback of a selected video: frame steps, play and pause, time and frame, seeking, sound and loop. Seeking
// moves only the element; sound, volume and loop are the node's and go through the editor.

import { useEffect, useRef, useState } from "react";
import type { BoardNode } from "../../board/types";
import { updateNodeProps } from "../../board/ops/selection";
import { kindDisplay } from "../../canvas/kindDisplay";
import * as videos from "../../canvas/media/videoCache";
import { nodePlayOptions, nodeVideoAsset, requestNodeVideo } from "../../canvas/media/videoNodes";
import { useT } from "../../settings/messages";
import { type SelectionBarProps, useSelectionBar } from "./useSelectionBar";
import { formatVideoTime, videoErrorKey } from "./videoBarValues";

const STEP_REPEAT_MS = 300;
const BUDGET_NOTE_MS = 2_500;

const isVideo = (n: BoardNode) => kindDisplay(n.type).plays === "video" && !!nodeVideoAsset(n);

export function VideoPlaybackBar(props: SelectionBarProps) {
  const { editor } = props;
  const t = useT();
  const { node, exiting, root, refresh } = useSelectionBar(props, isVideo);
  const [budgetNote, setBudgetNote] = useState(false);
  const repeat = useRef<ReturnType<typeof setInterval> | null>(null);
  useEffect(() => {
    if (!budgetNote) return;
    const timer = setTimeout(() => setBudgetNote(false), BUDGET_NOTE_MS);
    return () => clearTimeout(timer);
  }, [budgetNote]);
  const stopRepeat = () => {
    if (repeat.current) clearInterval(repeat.current);
    repeat.current = null;
  };
  useEffect(() => stopRepeat, []);

  if (!node) return null;
  const assetId = nodeVideoAsset(node);
  const entry = requestNodeVideo(node);
  const playback = videos.videoPlayback(assetId);
  const info = videos.videoFrameInfo(assetId);
  const ready = entry?.status === "ready";
  const duration = playback?.duration ?? (typeof node.props.duration === "number" ? node.props.duration : 0);
  const muted = node.props.muted === true;
  const volume = typeof node.props.volume === "number" ? node.props.volume : 1;
  const set = (p: Record<string, unknown>) => updateNodeProps(editor, node.id, p);
  const play = () => {
    if (playback?.playing) videos.pauseVideo(assetId);
    else if (ready && !videos.playVideo(assetId, nodePlayOptions(node))) setBudgetNote(true);
    refresh();
  };
  const stepButton = (frames: number, label: string, glyph: string) => (
    <button
      type="button"
      className="nookpane-sel-btn"
      title={label}
      aria-label={label}
      disabled={!ready}
      onPointerDown={(e) => {
        if (e.button !== 0) return;
        videos.stepVideo(assetId, frames);
        stopRepeat();
        repeat.current = setInterval(() => videos.stepVideo(assetId, frames), STEP_REPEAT_MS);
      }}
      onPointerUp={stopRepeat}
      onPointerLeave={stopRepeat}
      onPointerCancel={stopRepeat}
      // A pointer press already stepped; only a key press (detail 0) steps here.
      onClick={(e) => e.detail === 0 && videos.stepVideo(assetId, frames)}
    >
      {glyph}
    </button>
  );
  const status =
    entry?.status === "loading" ? t("vid.loading") : entry?.status === "error" ? t(videoErrorKey(entry.code)) : budgetNote ? t("vid.playBudget") : null;
  const cls = `nookpane-video-bar${props.dimmed ? " is-dimmed" : ""}${exiting ? " is-exiting" : ""}`;
  return (
    <div ref={root} className={cls} role="toolbar" aria-label={t("vid.label")} onPointerDown={(e) => e.stopPropagation()}>
      {stepButton(-1, t("vid.stepBack"), "⏴")}
      <button
        type="button"
        className={`nookpane-sel-btn${playback?.playing ? " active" : ""}`}
        data-video-play=""
        title={playback?.playing ? t("vid.pause") : t("vid.play")}
        aria-label={playback?.playing ? t("vid.pause") : t("vid.play")}
        disabled={entry?.status === "error"}
        onClick={play}
      >
        {playback?.playing ? "❚❚" : "▶"}
      </button>
      {stepButton(1, t("vid.stepFwd"), "⏵")}
      <span className="nookpane-video-time">
        {formatVideoTime(playback?.currentTime ?? 0)} / {formatVideoTime(duration)}
      </span>
      {info ? (
        <span className="nookpane-video-time" title={t("vid.frameInfo", { f: info.frame, total: info.totalFrames, fps: info.fps })}>
          {info.frame} / {info.totalFrames}
        </span>
      ) : null}
      <input
        type="range"
        min={0}
        max={Math.max(0.1, duration)}
        step={0.05}
        value={playback?.currentTime ?? 0}
        title={t("vid.seek")}
        aria-label={t("vid.seek")}
        disabled={!ready}
        onChange={(e) => videos.seekVideo(assetId, Number(e.currentTarget.value))}
      />
      <button type="button" className="nookpane-sel-btn" title={muted ? t("vid.unmute") : t("vid.mute")} aria-label={muted ? t("vid.unmute") : t("vid.mute")} onClick={() => set({ muted: !muted })}>
        {muted ? "🔇" : "🔊"}
      </button>
      <input
        type="range"
        className="nookpane-video-volume"
        min={0}
        max={1}
        step={0.05}
        value={muted ? 0 : volume}
        title={t("vid.volume")}
        aria-label={t("vid.volume")}
        onChange={(e) => {
          const v = Number(e.currentTarget.value);
          set({ volume: v, muted: v === 0 });
        }}
      />
      <button
        type="button"
        className={`nookpane-sel-btn${node.props.loop === true ? " active" : ""}`}
        title={t("vid.loop")}
        aria-label={t("vid.loop")}
        aria-pressed={node.props.loop === true}
        onClick={() => set({ loop: node.props.loop !== true })}
      >
        ⟳
      </button>
      {status ? <span className="nookpane-video-status">{status}</span> : null}
    </div>
  );
}
