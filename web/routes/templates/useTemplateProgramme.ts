import { useNavigate } from '@tanstack/react-router';
import { create } from '../../stores/programmes/programmes';
import type { Template } from '../../stores/templates/templateModel';

/** "Use Template": a programme named like the template with its items (policies kept), opened in the Builder. */
export function useTemplateProgramme(): (template: Template) => void {
  const navigate = useNavigate();
  return (template) => {
    const programme = create({
      name: template.name,
      items: template.items.map((item) => ({ title: item.title, durationSeconds: item.durationSeconds, notes: item.notes, pacePolicy: item.pacePolicy })),
    });
    void navigate({ to: '/programmes/$programmeId', params: { programmeId: programme.id } });
  };
}
