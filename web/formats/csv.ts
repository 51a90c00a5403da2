// CSV as the files Tavrelin writes for the user: every cell quoted, inner
// quotes doubled, formula-looking text defused, rows joined with CR LF and
// no line break after the last row.

/**
 * One cell: text a spreadsheet would evaluate as a formula (starting with
 * = + - @) gets an apostrophe in front, inside the quotes. Numbers are
 * written as they are, so a negative number stays a number.
 */
export function csvCell(value: string | number): string {
  if (typeof value === 'number') return `"${String(value)}"`;
  const text = value;
  const guarded = /^[=+\-@]/.test(text) ? `'${text}` : text;
  return `"${guarded.replace(/"/g, '""')}"`;
}

export function csvRows(rows: readonly (readonly (string | number)[])[]): string {
  return rows.map((row) => row.map(csvCell).join(',')).join('\r\n');
}
