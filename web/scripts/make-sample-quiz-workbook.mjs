// Writes public/samples/Tavrelin-sample-quiz.xlsx from the sample CSV beside
// it: the same rows on one styled worksheet. The workbook is committed; run
// this again only when the sample questions change:
//
//   npm install --no-save exceljs@4.4.0 && node scripts/make-sample-quiz-workbook.mjs
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import ExcelJS from 'exceljs';

const samples = fileURLToPath(new URL('../public/samples/', import.meta.url));
const rows = readFileSync(`${samples}Tavrelin-sample-quiz.csv`, 'utf8')
  .split('\n')
  .filter((line) => line.length > 0)
  .map((line) => line.split(','));

const GREEN = 'FF15803D';
const INK = 'FF17211A';
const COLUMN_RULE = { style: 'thin', color: { argb: 'FFD1FAE5' } };
const ROW_RULE = { style: 'thin', color: { argb: 'FFE5E7EB' } };

const workbook = new ExcelJS.Workbook();
workbook.creator = 'Tavrelin';
workbook.created = new Date(Date.UTC(2025, 0, 1));
workbook.modified = workbook.created;
const sheet = workbook.addWorksheet('Quiz Questions', {
  views: [{ state: 'frozen', ySplit: 1, showGridLines: false }],
});
sheet.columns = [42, 24, 24, 24, 24, 15, 15, 15].map((width) => ({ width }));

rows.forEach((cells, index) => {
  const row = sheet.addRow(cells.map(String)); // every cell is text, numbers included
  const header = index === 0;
  row.height = header ? 28 : 15;
  row.eachCell((cell) => {
    cell.numFmt = '@';
    if (header) {
      cell.font = { name: 'Arial', size: 10, bold: true, color: { argb: 'FFFFFFFF' } };
      cell.fill = { type: 'pattern', pattern: 'solid', fgColor: { argb: GREEN } };
      cell.alignment = { vertical: 'middle' };
    } else {
      cell.font = { name: 'Arial', size: 10, color: { argb: INK } };
      cell.border = { left: COLUMN_RULE, right: COLUMN_RULE, top: ROW_RULE, bottom: ROW_RULE };
    }
  });
});

await workbook.xlsx.writeFile(`${samples}Tavrelin-sample-quiz.xlsx`);
console.log(`Wrote ${rows.length} rows to ${samples}Tavrelin-sample-quiz.xlsx`);
