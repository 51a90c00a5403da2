// The console's wording that depends on counts.

/** The "End programme?" question's text for k items still upcoming. */
export function endProgrammeText(programmeName: string, upcoming: number): string {
  if (upcoming <= 0) return 'The live timer stops, the stage display clears and the programme is marked completed.';
  const noun = upcoming === 1 ? 'item has' : 'items have';
  const items = upcoming === 1 ? 'item' : 'items';
  return `${programmeName} is still live. ${upcoming} programme ${noun} not been run. Ending now will stop the live timer and mark the remaining ${items} as Not Run.`;
}

/** "Item 3 of 7"; position 0 before the first item starts. */
export function itemPositionText(currentIndex: number, count: number): string {
  return `Item ${currentIndex < 0 ? 0 : currentIndex + 1} of ${count}`;
}
