// The command list of the keyboard shortcuts: ids, categories and the English texts, which exist only here
// and are copied into the English message table. Bindings and matching live beside this list.

export type ShortcutCategory = "File" | "Edit" | "Selection" | "Arrange" | "View" | "Tools";

export const SHORTCUT_CATEGORIES: readonly ShortcutCategory[] = ["File", "Edit", "Selection", "Arrange", "View", "Tools"];

export interface ShortcutCommand {
  id: string;
  category: ShortcutCategory;
  label: string;
  description: string;
  fixed?: boolean;
}

const CATALOGUE = [
  { id: "file.save", category: "File", label: "Save", description: "Save the current board." },
  { id: "file.saveAs", category: "File", label: "Save as", description: "Save a copy of the board." },
  { id: "edit.undo", category: "Edit", label: "Undo", description: "Undo the last change." },
  { id: "edit.redo", category: "Edit", label: "Redo", description: "Redo the last undone change." },
  { id: "edit.delete", category: "Edit", label: "Delete", description: "Delete the selection." },
  { id: "edit.cut", category: "Edit", label: "Cut", description: "Cut the selection to the clipboard." },
  { id: "edit.copy", category: "Edit", label: "Copy", description: "Copy the selection (in-app objects + PNG without background to the OS clipboard)." },
  { id: "edit.paste", category: "Edit", label: "Paste", description: "Paste from the clipboard." },
  { id: "edit.duplicate", category: "Edit", label: "Duplicate", description: "Duplicate the selection." },
  { id: "selection.selectAll", category: "Selection", label: "Select all", description: "Select all objects on the board." },
  { id: "selection.escape", category: "Selection", label: "Clear selection / select tool", description: "Clear selection or switch to the select tool." },
  { id: "selection.edit", category: "Selection", label: "Edit selection", description: "Edit text or open the selected item." },
  { id: "selection.focus", category: "Selection", label: "Focus selection", description: "Pan and zoom to the selection." },
  { id: "arrange.group", category: "Arrange", label: "Group", description: "Group the selection." },
  { id: "arrange.ungroup", category: "Arrange", label: "Ungroup", description: "Ungroup the selection." },
  { id: "arrange.lock", category: "Arrange", label: "Lock / unlock", description: "Toggle lock on the selection." },
  { id: "arrange.pack", category: "Arrange", label: "Pack selection", description: "Pack the selection into a nested board." },
  { id: "arrange.bringToFront", category: "Arrange", label: "Bring to front", description: "Bring selection to front." },
  { id: "arrange.bringForward", category: "Arrange", label: "Bring forward", description: "Bring selection forward one step." },
  { id: "arrange.sendToBack", category: "Arrange", label: "Send to back", description: "Send selection to back." },
  { id: "arrange.sendBackward", category: "Arrange", label: "Send backward", description: "Send selection backward one step." },
  { id: "arrange.copyAsNookpane", category: "Arrange", label: "Copy as .nook", description: "Copy selection as a .nook snippet." },
  { id: "view.zoomIn", category: "View", label: "Zoom in", description: "Zoom in on the viewport." },
  { id: "view.zoomOut", category: "View", label: "Zoom out", description: "Zoom out on the viewport." },
  { id: "view.zoomReset", category: "View", label: "Reset zoom", description: "Reset pan and zoom." },
  { id: "view.nudgeLeft", category: "View", label: "Nudge left", description: "Move selection 1px left." },
  { id: "view.nudgeRight", category: "View", label: "Nudge right", description: "Move selection 1px right." },
  { id: "view.nudgeUp", category: "View", label: "Nudge up", description: "Move selection 1px up." },
  { id: "view.nudgeDown", category: "View", label: "Nudge down", description: "Move selection 1px down." },
  { id: "view.nudgeLargeLeft", category: "View", label: "Nudge left (large)", description: "Move selection 20px left." },
  { id: "view.nudgeLargeRight", category: "View", label: "Nudge right (large)", description: "Move selection 20px right." },
  { id: "view.nudgeLargeUp", category: "View", label: "Nudge up (large)", description: "Move selection 20px up." },
  { id: "view.nudgeLargeDown", category: "View", label: "Nudge down (large)", description: "Move selection 20px down." },
  { id: "view.arrangeAlignLeft", category: "View", label: "Align left (arrange)", description: "Arrange and align multi-selection to the left." },
  { id: "view.arrangeAlignRight", category: "View", label: "Align right (arrange)", description: "Arrange and align multi-selection to the right." },
  { id: "view.arrangeAlignTop", category: "View", label: "Align top (arrange)", description: "Arrange and align multi-selection to the top." },
  { id: "view.arrangeAlignBottom", category: "View", label: "Align bottom (arrange)", description: "Arrange and align multi-selection to the bottom." },
  { id: "tool.select", category: "Tools", label: "Select tool", description: "Switch to the select tool." },
  { id: "tool.hand", category: "Tools", label: "Hand tool", description: "Switch to the hand (pan) tool." },
  { id: "tool.sticky", category: "Tools", label: "Sticky note", description: "Switch to the sticky note tool." },
  { id: "tool.text", category: "Tools", label: "Text tool", description: "Switch to the text tool." },
  { id: "tool.frame", category: "Tools", label: "Frame tool", description: "Switch to the frame tool." },
  { id: "tool.connector", category: "Tools", label: "Connector tool", description: "Switch to the connector tool." },
  { id: "tool.shapeRect", category: "Tools", label: "Rectangle shape", description: "Switch to rectangle shape mode." },
  { id: "tool.shapeEllipse", category: "Tools", label: "Ellipse shape", description: "Switch to ellipse shape mode." },
  { id: "tool.shapesMenu", category: "Tools", label: "Shapes menu", description: "Open the shapes picker." },
  { id: "tool.pen", category: "Tools", label: "Pen tool", description: "Switch to the pen / ink tool." },
  { id: "tool.eraser", category: "Tools", label: "Eraser tool", description: "Switch to the eraser tool." },
  { id: "tool.image", category: "Tools", label: "Insert image", description: "Pick an image to place on the board." },
  { id: "tool.video", category: "Tools", label: "Insert video", description: "Pick a video to place on the board." },
  { id: "tool.altTempInk", category: "Tools", label: "Temporary ink (hold Alt)", description: "Hold Alt while using another tool to draw ink temporarily.", fixed: true },
] as const satisfies readonly ShortcutCommand[];

/** The id of a catalogue command: what shortcuts, menus and toolbars name an action by. */
export type ShortcutId = (typeof CATALOGUE)[number]["id"];

export const SHORTCUT_CATALOGUE: readonly (ShortcutCommand & { id: ShortcutId })[] = CATALOGUE;
