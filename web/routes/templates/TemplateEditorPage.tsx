// The template editor: name and description (stored by "Save Template"),
// the running order (stored at once), duplicate, use and delete.

import { Link, useNavigate, useParams } from '@tanstack/react-router';
import { useMemo, useState } from 'react';
import { formatMinutesLabel } from '../../formats/duration';
import { totalDuration } from '../../stores/programmes/itemList';
import type { Template } from '../../stores/templates/templateModel';
import * as store from '../../stores/templates/templates';
import { buttonClasses, Button, Card, Dialog, EmptyState, Field, Notice, Page, TextInput } from '../../ui';
import { AddItemRow } from '../programmes/items/AddItemRow';
import { ItemList, type ItemActions } from '../programmes/items/ItemList';
import { useTemplateProgramme } from './useTemplateProgramme';

export default function TemplateEditorPage() {
  const { templateId = '' } = useParams({ strict: false }) as { templateId?: string };
  const template = store.useTemplate(templateId);
  if (!template) {
    return (
      <Page width="narrow">
        <EmptyState title="Template not found" icon="templates" action={<Link to="/templates" className={buttonClasses('secondary')}>Back to Templates</Link>}>
          It may have been deleted on this device.
        </EmptyState>
      </Page>
    );
  }
  return <Editor key={template.id} template={template} />;
}

function Editor({ template }: { template: Template }) {
  const navigate = useNavigate();
  const useTemplate = useTemplateProgramme();
  const [name, setName] = useState(template.name);
  const [description, setDescription] = useState(template.description);
  const [error, setError] = useState('');
  const [saved, setSaved] = useState(false);
  const [duplicating, setDuplicating] = useState<string | null>(null);
  const [confirmDelete, setConfirmDelete] = useState(false);

  const actions = useMemo<ItemActions>(
    () => ({
      update: (itemId, patch) => store.updateItem(template.id, itemId, patch),
      move: (from, to) => store.moveItem(template.id, from, to),
      duplicate: (itemId) => store.duplicateItem(template.id, itemId),
      remove: (itemId) => store.removeItem(template.id, itemId),
    }),
    [template.id],
  );

  const save = () => {
    const problem = store.nameError(name, template.id);
    if (problem) {
      setError(problem);
      return;
    }
    try {
      const next = store.update(template.id, { name: name.trim(), description: description.trim() });
      if (next) {
        setName(next.name);
        setDescription(next.description);
      }
      setError('');
      setSaved(true);
    } catch (caught) {
      setError(caught instanceof Error ? caught.message : String(caught));
    }
  };

  const duplicate = () => {
    if (duplicating === null) return;
    const problem = store.nameError(duplicating);
    if (problem) {
      setError(problem);
      setDuplicating(null);
      return;
    }
    try {
      const copy = store.duplicate(template.id, duplicating.trim());
      setDuplicating(null);
      if (copy) void navigate({ to: '/templates/$templateId', params: { templateId: copy.id } });
    } catch (caught) {
      setError(caught instanceof Error ? caught.message : String(caught));
      setDuplicating(null);
    }
  };

  return (
    <Page width="wide">
      <Link to="/templates" className="text-sm font-medium text-accent-text hover:underline">
        ← Templates
      </Link>
      <Card className="mt-3 p-5">
        <div className="grid gap-4 md:grid-cols-2">
          <Field label="Template name">
            <TextInput placeholder="Conference Session" value={name} onChange={(e) => { setName(e.target.value); setSaved(false); }} data-testid="template-editor-name" />
          </Field>
          <Field label="Description (optional)">
            <TextInput placeholder="A reusable running order for this event." value={description} onChange={(e) => { setDescription(e.target.value); setSaved(false); }} />
          </Field>
        </div>
        {error && (
          <div className="mt-4" role="alert">
            <Notice tone="danger">{error}</Notice>
          </div>
        )}
        <dl className="mt-5 flex flex-wrap items-end gap-x-8 gap-y-3 border-t border-line pt-4">
          <div>
            <dt className="text-xs font-medium uppercase tracking-wide text-fg-subtle">Items</dt>
            <dd className="text-lg font-semibold tabular-nums text-fg">{template.items.length}</dd>
          </div>
          <div>
            <dt className="text-xs font-medium uppercase tracking-wide text-fg-subtle">Total</dt>
            <dd className="text-lg font-semibold tabular-nums text-fg">{formatMinutesLabel(totalDuration(template.items))}</dd>
          </div>
          <div className="ml-auto flex flex-wrap gap-2">
            <Button variant="primary" icon={saved ? 'check' : undefined} onClick={save}>
              {saved ? 'Saved' : 'Save Template'}
            </Button>
            <Button onClick={() => setDuplicating(store.suggestName(`${name.trim() === '' ? template.name : name} Copy`))}>Duplicate Template</Button>
            <Button onClick={() => useTemplate(template)}>Use Template</Button>
            <Button variant="danger-ghost" icon="trash" onClick={() => setConfirmDelete(true)}>
              Delete template
            </Button>
          </div>
        </dl>
      </Card>

      <section className="mt-5 space-y-3" aria-label="Template items">
        <ItemList items={template.items} actions={actions} />
        <AddItemRow onAdd={(item) => store.addItem(template.id, { title: item.title, durationSeconds: item.durationSeconds, notes: '', pacePolicy: 'flexible' })} />
      </section>

      <Dialog
        open={duplicating !== null}
        title="Duplicate Template"
        onDismiss={() => setDuplicating(null)}
        footer={
          <>
            <Button onClick={() => setDuplicating(null)}>Cancel</Button>
            <Button variant="primary" onClick={duplicate}>
              Duplicate
            </Button>
          </>
        }
      >
        <form onSubmit={(e) => { e.preventDefault(); duplicate(); }}>
          <Field label="Name for the duplicated template">
            <TextInput value={duplicating ?? ''} onChange={(e) => setDuplicating(e.target.value)} />
          </Field>
        </form>
      </Dialog>

      <Dialog
        open={confirmDelete}
        alert
        title="Delete template"
        description={<span className="whitespace-pre-line">{`Delete "${template.name}" template?\n\nThis will not delete programmes previously created from this template.`}</span>}
        onDismiss={() => setConfirmDelete(false)}
        footer={
          <>
            <Button onClick={() => setConfirmDelete(false)}>Cancel</Button>
            <Button
              variant="danger"
              onClick={() => {
                setConfirmDelete(false);
                store.remove(template.id);
                void navigate({ to: '/templates' });
              }}
            >
              Delete
            </Button>
          </>
        }
      />
    </Page>
  );
}
