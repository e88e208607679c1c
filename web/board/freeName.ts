// A name found free can be taken by another program before the write or rename that uses it. The step that
// claims the name therefore refuses a taken one (the host's no-replace write and rename), and the next name is
// tried: another program's file is never replaced.

export interface FreeNameClaim {
  /** The n-th name to try, n from 1. */
  candidate(n: number): string;
  exists(path: string): Promise<boolean>;
  /** Writes or moves something to `path`; fails, touching nothing, when the name is taken. */
  claim(path: string): Promise<void>;
}

/** Claims the first free candidate; answers its path. A failure that is not a taken name is passed on. */
export async function claimFreeName(names: FreeNameClaim): Promise<string> {
  for (let n = 1; ; n++) {
    const path = names.candidate(n);
    if (await names.exists(path)) continue;
    try {
      await names.claim(path);
      return path;
    } catch (error) {
      if (!(await names.exists(path).catch(() => false))) throw error;
    }
  }
}
