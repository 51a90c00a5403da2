// A text field that saves on every keystroke while the store trims what it
// keeps: the field shows what is being typed (spaces included) while it has
// the focus, and the stored value again once it loses it.

import { useState, type InputHTMLAttributes, type TextareaHTMLAttributes } from 'react';
import { TextInput } from '../../ui';

interface DraftProps {
  value: string;
  onCommit: (text: string) => void;
}

function useDraft({ value, onCommit }: DraftProps) {
  const [draft, setDraft] = useState<string | null>(null);
  return {
    value: draft ?? value,
    onFocus: () => setDraft(value),
    onBlur: () => setDraft(null),
    onChange: (event: { target: { value: string } }) => {
      setDraft(event.target.value);
      onCommit(event.target.value);
    },
  };
}

export function DraftInput({ value, onCommit, ...rest }: DraftProps & Omit<InputHTMLAttributes<HTMLInputElement>, 'value' | 'onChange'>) {
  return <TextInput {...rest} {...useDraft({ value, onCommit })} />;
}

export function DraftTextarea({ value, onCommit, ...rest }: DraftProps & Omit<TextareaHTMLAttributes<HTMLTextAreaElement>, 'value' | 'onChange'>) {
  return <textarea {...rest} {...useDraft({ value, onCommit })} />;
}
