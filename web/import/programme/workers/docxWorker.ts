// Reads a Word document off the page's thread.
import { readDocxText } from '../readers/docxReader';
import { serveReader } from './workerProtocol';

serveReader(readDocxText);
