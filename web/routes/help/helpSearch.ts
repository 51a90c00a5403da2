// Search of the in-app guide: a guide matches when its title, area or steps
// contain the text; a question when its question or answer does.

import type { HelpGuide, HelpQuestion } from './helpContent';

const contains = (haystack: readonly string[], needle: string) => haystack.some((text) => text.toLowerCase().includes(needle));

export function searchHelp(
  guides: readonly HelpGuide[],
  questions: readonly HelpQuestion[],
  query: string,
): { guides: HelpGuide[]; questions: HelpQuestion[] } {
  const needle = query.trim().toLowerCase();
  if (needle === '') return { guides: [...guides], questions: [...questions] };
  return {
    guides: guides.filter((g) => contains([g.title, g.area, ...g.steps], needle)),
    questions: questions.filter((q) => contains([q.question, q.answer], needle)),
  };
}
