// Referenced media (videos, PDFs) read their files through the shell's file access; its scope decides what is
// readable, and any failure reads as a missing file.

import { readFile } from "../../shell/fs";

export async function readSourceFile(path: string): Promise<Uint8Array | null> {
  try {
    return await readFile(path);
  } catch {
    return null;
  }
}
