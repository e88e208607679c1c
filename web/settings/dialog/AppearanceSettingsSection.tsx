// The appearance page of the settings: the theme, the open board's background and the content colours, whose
// changes reach every node that uses the slot.

import type { ReactNode } from "react";
import type { Background } from "../../board/types";
import type { ContentPalette } from "../../board/palette";
import type { ThemeId } from "../appSettings";
import { useT } from "../messages";
import { normalizeColorText, pickerColor } from "./fieldValues";
import { SectionHeading, SettingsCard, SettingsEmpty } from "./SettingsCard";
import { termsMatch } from "./settingsSearch";
import { useTypedText } from "./useTypedText";

export interface AppearanceSettingsProps {
  query: string;
  theme: ThemeId;
  onThemeChange: (theme: ThemeId) => void;
  background: Background;
  onBackgroundChange: (background: Background) => void;
  contentPalette: ContentPalette;
  slotOverrides: Readonly<Record<string, string>>;
  onSlotColor: (slot: string, color: string) => void;
  onSlotRestore: (slot: string) => void;
}

const THEMES: readonly ThemeId[] = ["light", "dark"];
const BACKGROUNDS: readonly Background[] = ["grid", "dots", "blank"];

interface SlotRow {
  slot: string;
  label: string;
  value: string;
}

interface ColourGroup {
  id: string;
  title: string;
  terms: readonly string[];
  rows: SlotRow[];
}

function colourGroups(palette: ContentPalette, t: (key: string, params?: Record<string, number>) => string): ColourGroup[] {
  const titled = (key: string, terms: string[]) => ({ title: t(key), terms: [...terms, t(key)] });
  return [
    {
      id: "defaults",
      ...titled("settings.appearance.groupDefaults", ["text", "shape", "frame", "connector", "文字", "形状", "画框", "连线", "内容颜色", "default"]),
      rows: [
        { slot: "role:text", label: t("settings.appearance.text"), value: palette.text },
        { slot: "role:shapeFill", label: t("settings.appearance.shapeFill"), value: palette.shapeFill },
        { slot: "role:shapeStroke", label: t("settings.appearance.shapeStroke"), value: palette.shapeStroke },
        { slot: "role:frameFill", label: t("settings.appearance.frame"), value: palette.frameFill },
      ],
    },
    {
      id: "pens",
      ...titled("settings.appearance.groupPens", ["pen", "画笔", "内容颜色"]),
      rows: palette.pen.map((value, i) => ({ slot: `role:pen:${i}`, label: t("settings.appearance.pen", { n: i + 1 }), value })),
    },
    {
      id: "highlighters",
      ...titled("settings.appearance.groupHighlighters", ["highlighter", "荧光笔", "内容颜色"]),
      rows: palette.highlighter.map((value, i) => ({
        slot: `role:highlighter:${i}`,
        label: t("settings.appearance.highlighter", { n: i + 1 }),
        value,
      })),
    },
    {
      id: "swatches",
      ...titled("settings.appearance.groupSwatches", ["sticky", "swatch", "palette", "便签", "色板", "内容颜色"]),
      rows: palette.stickySwatches.map((s) => ({ slot: `swatch:${s.name}`, label: s.name, value: s.hex })),
    },
  ];
}

export function AppearanceSettingsSection(props: AppearanceSettingsProps) {
  const t = useT();
  const cards: { id: string; terms: readonly string[]; view: ReactNode }[] = [
    {
      id: "theme",
      terms: ["theme", "dark", "light", "主题", "深色", "浅色", "appearance", "外观", t("settings.appearance.theme"),
        t("settings.appearance.light"), t("settings.appearance.dark")],
      view: (
        <SettingsCard title={t("settings.appearance.theme")} description={t("settings.appearance.themeDesc")}>
          <Choices values={THEMES} current={props.theme} label={(v) => t(`settings.appearance.${v}`)} onChoose={props.onThemeChange}
            attribute="data-settings-theme" />
        </SettingsCard>
      ),
    },
    {
      id: "background",
      terms: ["background", "canvas", "dots", "grid", "blank", "背景", "网点", "网格", "空白", t("bg.group")],
      view: (
        <SettingsCard title={t("bg.group")} description={t("bg.groupDesc")}>
          <Choices values={BACKGROUNDS} current={props.background} label={(v) => t(`bg.${v}`)} onChoose={props.onBackgroundChange}
            attribute="data-settings-background" />
        </SettingsCard>
      ),
    },
  ];
  const groups = colourGroups(props.contentPalette, t).filter((g) => termsMatch(g.terms, props.query));
  const shown = cards.filter((c) => termsMatch(c.terms, props.query));

  return (
    <section className="nookpane-settings-section" data-settings-section="appearance">
      <SectionHeading title={t("settings.appearance.title")} description={t("settings.appearance.desc")} />
      {shown.map((c) => <div key={c.id}>{c.view}</div>)}
      {groups.length > 0 ? (
        <SettingsCard title={t("settings.appearance.follow")} description={t("settings.appearance.followDesc")} stacked>
          <div className="nookpane-appearance-groups">
            {groups.map((g) => (
              <div key={g.id} className="nookpane-appearance-group" data-appearance-group={g.id}>
                <div className="nookpane-appearance-group-title">{g.title}</div>
                {g.rows.map((row) => (
                  <ColorSlotField key={row.slot} {...row} overridden={Object.prototype.hasOwnProperty.call(props.slotOverrides, row.slot)}
                    onColor={props.onSlotColor} onRestore={props.onSlotRestore} />
                ))}
              </div>
            ))}
          </div>
        </SettingsCard>
      ) : null}
      {shown.length === 0 && groups.length === 0 ? <SettingsEmpty text={t("settings.empty")} /> : null}
    </section>
  );
}

function Choices<V extends string>(props: {
  values: readonly V[];
  current: V;
  label: (value: V) => string;
  onChoose: (value: V) => void;
  attribute: `data-${string}`;
}) {
  return (
    <div className="nookpane-settings-choices" role="group">
      {props.values.map((v) => (
        <button key={v} type="button" className={`nookpane-settings-choice${v === props.current ? " active" : ""}`}
          aria-pressed={v === props.current} {...{ [props.attribute]: v }} onClick={() => props.onChoose(v)}>
          {props.label(v)}
        </button>
      ))}
    </div>
  );
}

/**
 * One content colour: a picker and a text field. A text that reads as a colour is applied as it is typed; leaving
 * the field brings back the colour in force.
 */
export function ColorSlotField(props: SlotRow & {
  overridden: boolean;
  onColor: (slot: string, color: string) => void;
  onRestore: (slot: string) => void;
}) {
  const t = useT();
  const typed = useTypedText(props.value);

  return (
    <div className="nookpane-appearance-row" data-slot={props.slot}>
      <span className="nookpane-appearance-label">{props.label}</span>
      <input type="color" className="nookpane-appearance-picker" aria-label={props.label} value={pickerColor(props.value)}
        onChange={(e) => {
          const color = normalizeColorText(e.currentTarget.value);
          if (color) props.onColor(props.slot, color);
        }} />
      <input type="text" className="nookpane-field nookpane-appearance-hex" aria-label={`${props.label} hex`} spellCheck={false}
        value={typed.text} onFocus={typed.onFocus} onBlur={typed.onBlur}
        onChange={(e) => {
          typed.setText(e.currentTarget.value);
          const color = normalizeColorText(e.currentTarget.value);
          if (color) props.onColor(props.slot, color);
        }} />
      {props.overridden ? (
        <button type="button" className="nookpane-btn nookpane-appearance-restore" onClick={() => props.onRestore(props.slot)}>
          {t("settings.appearance.restore")}
        </button>
      ) : null}
    </div>
  );
}
