// Files of drawing, layout and 3-D programs: the board shows them as cards with the program's own preview, and
// a PSD file can also be taken in as a picture. Kept apart from the preview code so that sorting dropped or
// pasted paths loads nothing else.

export const DESIGN_FILE_EXTENSIONS: readonly string[] = [
  "psd", "ai", "eps", "indd", "sketch", "fig", "xd", "afdesign", "afphoto", "afpub", "blend", "c4d", "max",
  "skp", "obj", "fbx", "glb", "gltf", "stl", "3dm", "dae", "ply", "usdz", "dwg", "spp",
];

const DESIGN_SET = new Set(DESIGN_FILE_EXTENSIONS);

const extOf = (path: string) => /\.([A-Za-z0-9]+)$/.exec(path)?.[1].toLowerCase() ?? "";

export function isDesignFile(path: string): boolean {
  return DESIGN_SET.has(extOf(path));
}

export function isPsdFile(path: string): boolean {
  return extOf(path) === "psd";
}
