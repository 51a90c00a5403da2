// Copying a link to the clipboard with a short "Copied" confirmation: the
// key of the last thing copied, cleared again after 1.8 s.

import { useCallback, useEffect, useState } from 'react';

export const COPIED_MS = 1_800;

export function useCopiedFlag(): { copied: string | null; copy: (key: string, text: string) => Promise<boolean> } {
  const [copied, setCopied] = useState<string | null>(null);
  useEffect(() => {
    if (copied === null) return;
    const timer = setTimeout(() => setCopied(null), COPIED_MS);
    return () => clearTimeout(timer);
  }, [copied]);
  const copy = useCallback(async (key: string, text: string) => {
    try {
      await navigator.clipboard.writeText(text);
      setCopied(key);
      return true;
    } catch {
      return false;
    }
  }, []);
  return { copied, copy };
}
