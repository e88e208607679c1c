// Secrets (the AI key) kept by the host in the desktop keyring; where no keyring answers, the host keeps them in
// memory for the session and `secretsRemembered` turns false, so the settings can say the key won't be kept.

import { invoke } from "./bridge";

let remembered: boolean | null = null;

/** Whether the last secret read or written will outlive this session; null before the first call. */
export function secretsRemembered(): boolean | null {
  return remembered;
}

export async function getSecret(name: string): Promise<string | null> {
  const reply = await invoke<{ value: string | null; persistent: boolean }>("plugin:secrets|get", { key: name });
  if (reply.value !== null) remembered = reply.persistent;
  return reply.value;
}

export async function setSecret(name: string, value: string): Promise<void> {
  const reply = await invoke<{ persistent: boolean }>("plugin:secrets|set", { key: name, value });
  remembered = reply.persistent;
}

export async function deleteSecret(name: string): Promise<void> {
  await invoke("plugin:secrets|delete", { key: name });
}

/** The store the settings module takes (`configureSecretStore`). */
export const shellSecretStore = { getSecret, setSecret, deleteSecret };
