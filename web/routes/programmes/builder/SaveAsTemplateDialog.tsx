// "Save As Template": asks for a name (a free one suggested), and asks again
// with the store's error when the name is refused.

import { useState } from 'react';
import type { Programme } from '../../../stores/programmes/programmeModel';
import { create, suggestName } from '../../../stores/templates/templates';
import { Button, Dialog, Field, TextInput } from '../../../ui';

interface Props {
  programme: Programme;
  formName: string;
  onClose: () => void;
  onSaved: (name: string) => void;
}

export function SaveAsTemplateDialog({ programme, formName, onClose, onSaved }: Props) {
  const [name, setName] = useState(() => suggestName(formName.trim() === '' ? programme.name : formName));
  const [error, setError] = useState('');

  const save = () => {
    try {
      const template = create({
        name,
        items: programme.items.map((item) => ({ title: item.title, durationSeconds: item.durationSeconds, notes: item.notes, pacePolicy: item.pacePolicy })),
      });
      onClose();
      onSaved(template.name);
    } catch (caught) {
      setError(`${caught instanceof Error ? caught.message : String(caught)}\n\nChoose another name.`);
    }
  };

  return (
    <Dialog
      open
      title="Save As Template"
      onDismiss={onClose}
      footer={
        <>
          <Button onClick={onClose}>Cancel</Button>
          <Button variant="primary" onClick={save}>
            Save Template
          </Button>
        </>
      }
    >
      <form
        onSubmit={(event) => {
          event.preventDefault();
          save();
        }}
      >
        <Field label="Template name" error={error ? <span className="whitespace-pre-line">{error}</span> : undefined}>
          <TextInput value={name} onChange={(e) => setName(e.target.value)} invalid={!!error} data-testid="template-name" />
        </Field>
      </form>
    </Dialog>
  );
}
