// The Templates page: every template, most recently changed first.

import { Link, useNavigate } from '@tanstack/react-router';
import { formatDurationSummary } from '../../formats/duration';
import { formatShortDate } from '../../formats/programmeTime';
import { itemCountLabel, totalDuration } from '../../stores/programmes/itemList';
import { create, suggestName, useTemplates } from '../../stores/templates/templates';
import { buttonClasses, Button, Card, EmptyState, Page, PageHeader } from '../../ui';
import { useTemplateProgramme } from './useTemplateProgramme';

export default function TemplatesPage() {
  const templates = useTemplates();
  const navigate = useNavigate();
  const useTemplate = useTemplateProgramme();
  const rows = [...templates].sort((a, b) => b.updatedAt - a.updatedAt);

  const newTemplate = () => {
    const template = create({ name: suggestName('Untitled Template') });
    void navigate({ to: '/templates/$templateId', params: { templateId: template.id } });
  };

  return (
    <Page>
      <PageHeader
        title="Templates"
        subtitle="Save programme structures you use regularly."
        actions={
          <Button variant="primary" icon="plus" onClick={newTemplate}>
            New Template
          </Button>
        }
      />
      {rows.length === 0 ? (
        <EmptyState icon="templates">No templates yet. Create one to reuse a running order every time.</EmptyState>
      ) : (
        <ul className="space-y-2" aria-label="Templates">
          {rows.map((t) => (
            <li key={t.id}>
              <Card className="flex flex-wrap items-center gap-4 px-5 py-4">
                <div className="min-w-0 flex-1">
                  <p className="truncate font-semibold text-fg" data-testid="template-row-name">
                    {t.name}
                  </p>
                  <p className="mt-0.5 text-sm text-fg-muted">
                    {itemCountLabel(t.items.length)} · {formatDurationSummary(totalDuration(t.items))}
                    <span className="ml-3 text-fg-subtle">Updated {formatShortDate(t.updatedAt)}</span>
                  </p>
                </div>
                <Button size="sm" variant="primary" onClick={() => useTemplate(t)} aria-label={`Use Template ${t.name}`}>
                  Use Template
                </Button>
                <Link to="/templates/$templateId" params={{ templateId: t.id }} className={buttonClasses('secondary', 'sm')} aria-label={`Edit ${t.name}`}>
                  Edit
                </Link>
              </Card>
            </li>
          ))}
        </ul>
      )}
    </Page>
  );
}
