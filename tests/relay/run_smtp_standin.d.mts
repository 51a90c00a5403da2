export interface ReceivedMail {
  from: string;
  to: string[];
  auth: string;
  data: string;
}
export interface RunningSmtpStandIn {
  port: number;
  url: string;
  messages(): ReceivedMail[];
  waitForMessage(predicate: (mail: ReceivedMail) => boolean, ms?: number): Promise<ReceivedMail>;
  stop(): Promise<void>;
}
export function smtpStandInBinary(): string;
export function startSmtpStandIn(options: { folder: string }): Promise<RunningSmtpStandIn>;
