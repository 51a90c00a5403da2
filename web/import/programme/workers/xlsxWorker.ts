// Reads a workbook off the page's thread.
import { readXlsxRows } from '../readers/xlsxReader';
import { serveReader } from './workerProtocol';

serveReader(readXlsxRows);
