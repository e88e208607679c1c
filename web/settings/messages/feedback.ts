import type { MessageRows } from "./types";

/** Status line, save progress, clipboard, view-slot and shared texts. */
export const FEEDBACK_ROWS: MessageRows = {
  "status.pinned": ["Window pinned on top", "窗口已置顶"],
  "status.unpinned": ["Window unpinned", "已取消置顶"],
  "status.titleUpdated": ["Title updated to {title}", "标题已更新为 {title}"],
  "status.nothingSelected": ["Nothing selected", "没有选中对象"],
  "status.packFailed": ["Pack failed (locked or empty selection)", "打包失败（已锁定或选区为空）"],
  "status.packedNested": ["Packed as nested board “{title}” · double-click to open", "已打包为嵌套板「{title}」· 双击进入"],
  "status.packedTemp": ["Packed into a temp folder as “{title}” · save the main board first", "已打包到临时目录「{title}」· 建议先保存主板"],
  "status.packedPath": ["Packed → {path}", "已打包 → {path}"],
  "status.askingAi": ["Asking AI… ({scope})", "正在请求 AI…（{scope}）"],
  "status.aiScopeFile": ["file settings", "文件设置"],
  "status.aiScopeApp": ["app settings", "软件设置"],
  "status.aiWritten": ["AI answer written to node · {model}", "AI 回答已写入节点 · {model}"],
  "status.settingsUpdatedFile": ["Settings updated (press Ctrl+S for the file side; API key stays in the app)", "设置已更新（文件侧请 Ctrl+S；API Key 仅存软件）"],
  "status.settingsSavedApp": ["Settings saved to this device", "设置已保存到本机软件配置"],
  "status.settingsNotStored": ["Settings could not be stored on this device; they apply until the program closes", "设置无法保存到本机，仅在本次运行期间生效"],

  "file.assetsDamaged": ["Damaged in this board: {names}. Kept as stored when you save; the rest saves as usual.", "此板中的资源已损坏：{names}。保存时按原样保留，其余内容照常保存。"],
  "file.legacyRenameFailed": ["Could not rename the old .vemlo board to .nook (locked or read-only). Rename it and try again.", "旧 .vemlo 文件无法改名为 .nook（可能被占用或只读），请改名后再试。"],

  "clipboard.copying": ["Copying…", "正在复制…"],
  "clipboard.pasting": ["Pasting…", "正在粘贴…"],
  "clipboard.pasted": ["Pasted {count} image(s)", "已粘贴 {count} 张图片"],
  "clipboard.pasteFailed": ["Paste failed", "粘贴失败"],
  "clipboard.importCancelled": ["Import cancelled", "已取消导入"],
  "clipboard.dropUnsupported": ["This drop format isn’t supported", "不支持该拖入格式"],
  "clipboard.copyFailed": ["Copy failed: {reason}", "复制失败：{reason}"],
  "clipboard.nothingSelected": ["Nothing selected", "没有选中对象"],
  "clipboard.missingAsset": ["Copy failed: image data not found ({id})", "复制失败：找不到图片资源（{id}）"],
  "clipboard.missingAssets": ["Copy failed: {count} images have no data", "复制失败：找不到 {count} 张图片的资源数据"],
  "clipboard.copiedOriginal": ["Copied original resolution {w}×{h}", "已复制原始分辨率 {w}×{h}"],
  "clipboard.copiedAppearance": ["Copied appearance · original resolution {w}×{h}", "已复制外观 · 原始分辨率 {w}×{h}"],
  "clipboard.copiedComposite": ["Copied composite · original resolution {w}×{h}", "已复制拼合 · 原始分辨率 {w}×{h}"],
  "clipboard.copiedSelection": ["Copied {w}×{h}", "已复制 {w}×{h}"],
  "clipboard.copiedShrunk": ["Out of memory, copied scaled to {w}×{h}", "内存不足，已按比例缩小为 {w}×{h} 并复制"],

  "save.saving": ["Saving…", "正在保存…"],
  "save.saved": ["Saved", "已保存"],
  "save.failed": ["Save failed", "保存失败"],
  "save.cancelling": ["Cancelling save…", "正在取消保存…"],
  "save.cancelled": ["Save cancelled (the file may still finish writing)", "已取消保存（文件可能仍会写入完成）"],

  "common.cancel": ["Cancel", "取消"],

  "viewSlot.marked": ["Marked view {slot}", "已标记视角 {slot}"],
  "viewSlot.holdHint": ["Hold Alt+{slot} to save this view…", "按住 Alt+{slot} 保存当前视角…"],
  "viewSlot.recalled": ["View {slot}", "视角 {slot}"],
};
