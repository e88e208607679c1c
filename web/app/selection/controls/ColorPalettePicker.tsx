import type { ContentPalette } from "../../../board/palette";
import { swatchSlot } from "../../../board/palette";
import { useT } from "../../../settings/messages";
import type { SliderGesture } from "../writes";
import { isColor } from "../writes";
import { Slider } from "./basics";

export interface ColorPalettePickerProps {
  palette: ContentPalette;
  current: string;
  alpha?: number;
  onPick: (color: string, slot: string | null) => void;
  onAlpha?: (alpha: number, live: boolean) => void;
  activeSlot?: string;
  showAlpha?: boolean;
  /** The slider's drag as one undo step; required with the opacity row. */
  gesture?: SliderGesture;
}

/** The content palette's swatches, a custom colour and, optionally, the opacity of the whole node. */
export function ColorPalettePicker(props: ColorPalettePickerProps) {
  const t = useT();
  const alpha = typeof props.alpha === "number" && Number.isFinite(props.alpha) ? Math.min(1, Math.max(0, props.alpha)) : 1;
  const showAlpha = props.showAlpha !== false && !!props.onAlpha && !!props.gesture;
  const current = props.current.toLowerCase();
  return (
    <div className="nookpane-color-picker">
      <div className="nookpane-sticky-palette">
        {props.palette.stickySwatches.map((s) => {
          const slot = swatchSlot(s.name);
          const active = props.activeSlot !== undefined ? props.activeSlot === slot : s.hex.toLowerCase() === current;
          return (
            <button
              key={s.name}
              type="button"
              className={`nookpane-swatch${active ? " active" : ""}`}
              style={{ background: s.hex }}
              title={s.name}
              aria-label={s.name}
              onMouseDown={(e) => e.preventDefault()}
              onClick={() => props.onPick(s.hex, slot)}
            />
          );
        })}
        <span className="nookpane-swatch nookpane-swatch-custom" title={t("sel.customColor")}>
          ＋
          <input
            type="color"
            aria-label={t("sel.customColor")}
            value={isColor(props.current) ? props.current.toLowerCase() : "#ffffff"}
            onChange={(e) => props.onPick(e.currentTarget.value.toUpperCase(), null)}
          />
        </span>
      </div>
      {showAlpha ? (
        <div className="nookpane-color-alpha">
          <Slider
            min={0}
            max={100}
            value={Math.round(alpha * 100)}
            label={t("sel.opacity")}
            gesture={props.gesture!}
            onValue={(v, live) => props.onAlpha!(v / 100, live)}
          />
          <span>{Math.round(alpha * 100)}%</span>
        </div>
      ) : null}
    </div>
  );
}
