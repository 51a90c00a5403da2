// The in-app guide: feature guides and frequently asked questions, written
// for operators. Keep every step true to what the screens do.

export interface HelpScreenshot {
  /** Path under the app's public folder. */
  src: string;
  caption: string;
}

export interface HelpGuide {
  id: string;
  area: string;
  title: string;
  steps: readonly string[];
  screenshots?: readonly HelpScreenshot[];
}

export interface HelpQuestion {
  id: string;
  question: string;
  answer: string;
}

export const HELP_GUIDES: readonly HelpGuide[] = [
  {
    id: 'invitation-workspaces',
    area: 'Account & teams',
    title: 'Accept an invitation and switch workspaces',
    steps: [
      'Sign in with the email address that received the invitation. If you do not have an account yet, create one with that address first.',
      'Open Settings. Pending invitations are listed with the workspace name, the role you were invited as and the date the invitation expires.',
      'Choose "Accept invitation". Tavrelin joins the workspace, switches to it and reloads.',
      'To work in another workspace later, choose it in the account section of Settings. Synced programmes, internet rooms and team information follow the workspace you choose.',
    ],
  },
  {
    id: 'team-access',
    area: 'Account & teams',
    title: 'Invite your team and manage roles',
    steps: [
      'Open Settings while signed in. "Team access" lists everyone with access to the active workspace under "People with access", with "(you)" beside your own account and "Invitation pending" for people who have not accepted yet.',
      'Owners and administrators see "Invite a team member": type the person\'s email address, pick a role and choose "Invite" (or press Enter). The line under the role says what it allows: administrators manage people, settings and event data; planners create and edit synced programmes; operators run live events and collaboration rooms; viewers view shared programmes and team information.',
      'Tavrelin emails the invitation. The person signs in (or creates an account) with that email address and chooses "Accept invitation" in Settings. If the invitation was saved but the email could not be sent, the person can still accept it in Settings.',
      'To change someone\'s role, pick the new role in their row. For a pending invitation the email is sent again with the new role.',
      'To take access away, choose "Remove" (or "Cancel invitation" for a pending one) and confirm. The person loses the workspace\'s synced programmes and cloud rooms at once; their own local data stays on their computer.',
      'Only the owner can invite or manage administrators. Administrators manage planners, operators and viewers; nobody can change the owner or their own role here.',
    ],
  },
  {
    id: 'account-branding',
    area: 'Account & Settings',
    title: 'Review your account and report branding',
    steps: [
      'Open Settings. The "Tavrelin account" card at the top shows who is signed in, the workspace and your role in it. Without an account it offers "Sign in": create an account ("Sign up") or sign in to an existing one; your personal workspace is created automatically.',
      'Owners and administrators can choose "Rename workspace" (2 to 120 characters). With more than one workspace, pick the active one under "Active organisation"; Tavrelin reloads to use it.',
      '"Use local tools only" pauses cloud features in this window (guest mode) without signing out: the card then reads "Cloud paused" and "Sign in to reconnect" brings them back. In guest mode Collaboration is locked; every timer, programme, room, quiz and report keeps working.',
      '"Sign out" removes the account from this computer after you confirm. Programmes and other data stored on this device are kept.',
      'In "Report branding", choose "Upload logo" and pick a PNG, JPEG or WebP image smaller than 2 MB. Tavrelin resizes it on this computer before storing it.',
      'Pick the "Primary report colour". It is used for headings and highlights in the PDF reports.',
      'The report preview line confirms whether reports will carry your logo. The logo and colour stay on this device.',
    ],
  },
  {
    id: 'quick-timer',
    area: 'Quick Timer',
    title: 'Start a quick timer',
    steps: [
      'Open Quick Timer in the sidebar, or choose "Start Quick Timer" on Home.',
      'Pick a preset (5 to 60 minutes), use the minus and plus buttons to change the time a minute at a time, or type a custom time such as 12 or 12:30 and choose "Set". Any time from one minute to 24 hours can be used.',
      'Choose "Start Timer". The live timer control opens and the countdown runs on every display that shows the main timer.',
      'Use "Pause" and "Resume", add or remove 1, 5, 10 or 20 minutes with the "Adjust time" buttons, and send a quick message as a ticker or full screen. The message field empties once the message is sent.',
      'With a screen reader, Tavrelin announces "1 minute remaining", "Time is up" and when the timer is paused or resumed, without reading out every second.',
      'When you are done, choose "End Timer" and confirm, or "Reset" to stop and return to the setup with the same duration ready to start again.',
    ],
    screenshots: [
      { src: '/help/quick-timer-setup.png', caption: 'Quick Timer setup: presets, one-minute steps and a custom time.' },
      { src: '/help/live-timer-control.png', caption: 'Live timer control: pause, adjust time and send quick messages.' },
    ],
  },
  {
    id: 'build-run-programme',
    area: 'Programmes',
    title: 'Build and run a programme',
    steps: [
      'Open Programmes and choose "New Programme": start blank, use a template, or upload a Word, Excel or PDF running order.',
      'In the Builder give it a name, a date and a start time (pick a day from the calendar and a quarter hour from the list, or type them). A new programme starts at the next full quarter hour at least ten minutes ahead. The name, date, start time and automation are stored when you choose "Save Programme"; until then the Builder shows "Unsaved changes".',
      'Add items: type a title and a duration (20 means 20 minutes; use mm:ss or h:mm:ss for more precision, or a chip such as 5m) and press Enter. Items, titles, durations and notes are stored as you type.',
      'Reorder items by dragging the handle, with "Move up" and "Move down", or by focusing the handle and pressing Alt+Up or Alt+Down. Each item shows its planned start; the summary shows the total and the planned finish, with "Next day" when it runs past midnight.',
      'Choose "Save Programme", then "Mark as Ready" when the running order is final. When you change the date or start time, the new start must not be in the past; a programme whose start time has simply come can still be renamed, saved and relaunched.',
      'Choose "Pre-live check" (beside "Launch Programme" in the Builder, or on a ready programme in the Programmes list), confirm the items and totals, and choose "Launch Programme". The live console opens ready to start, and the stage already shows the first item\'s time, not yet counting.',
      'Choose "Start first item", or pick the item to begin with in the list: whichever item begins first starts the programme. Use "Next item" to move on, "Previous" to go back, or pick any item in the list to jump to it (items passed over are recorded as skipped). Items never advance on their own: an item that runs out of time counts into overtime until you move on.',
      'Choose "End programme" when the event is over: the stage display clears to its standby look (your logo or brand name, when set) and Tavrelin writes a report of planned against actual times. The Programmes page then says so, with "View report" to open it in Reports.',
    ],
  },
  {
    id: 'sync-programme',
    area: 'Account & Programmes',
    title: 'Synchronise a programme between devices',
    steps: [
      'Sign in on every device with an account of the same workspace, and pick that workspace under "Active organisation" in Settings.',
      'As an owner, administrator or planner, choose "New Programme". The window says "This draft will sync to your active workspace." when the new programme will be shared; otherwise it says "This draft stays on this device." Programmes that are not in a workspace stay on the device where they were made and are never uploaded.',
      'While signed in, Tavrelin syncs when it opens, shortly after each edit or deletion, as soon as the connection returns, and every minute. When a programme was changed on two devices, the most recent change wins on every device; a deletion wins over any change.',
      'Owners, administrators and planners can edit and delete shared programmes. Operators see them read only and can launch them; viewers can only look at them.',
      'Working offline is safe: edits and deletions wait on this computer and reach the workspace at the next sync. In guest mode ("Use local tools only") and in other workspaces, shared programmes are hidden but kept on this computer.',
    ],
  },
  {
    id: 'recover-late',
    area: 'Programmes',
    title: 'Recover an event that is running late',
    steps: [
      'Before the event, set the pace of each item in the Builder: "Fixed / protected" items are never changed, "Flexible" items may be shortened by up to a quarter (never below one minute), and "Optional / may skip" items may be shortened or skipped.',
      'Zazuz Idev is Tavrelin\'s pace-recovery planner. During the event the live console projects the finish time; "Programme status" shows how far the projected finish lies ahead of or behind the planned finish. When the programme is projected to finish five or more minutes late, a "Programme may finish late" card offers a Zazuz Idev suggestion, and the "Zazuz Idev" card lists the proposed changes.',
      'Choose "Help me finish on time", pick "Return to planned finish" or a specific number of minutes, and review the proposed changes. When protected time would have to be touched, the dialog says how much cannot be recovered.',
      'Choose "Approve and apply" (or "Review recovery plan" and "Approve Plan" on the card). Only upcoming items change; the item on stage and its timer are never altered. The approval ("Zazuz Idev plan approved") is recorded in Activity and in the final report.',
    ],
  },
  {
    id: 'rooms-screens',
    area: 'Rooms & Outputs',
    title: 'Run different rooms and screens',
    steps: [
      'Open Rooms to create up to eight timer rooms, one for each breakout room, stage or session. Each room has its own countdown that runs independently of the main timer.',
      'Start, pause and adjust each room from its card. Minutes added or taken before the start are kept when you choose "Start". A room paused after its time ran out stays frozen and its card offers "Resume".',
      'To show a room on a screen, open Outputs and set that output\'s "Content shown" to the room. Other outputs can keep showing the main event timer.',
      'A room can also open its own room display window, or, when signed in, share an internet display link for a screen elsewhere.',
    ],
  },
  {
    id: 'room-internet-display',
    area: 'Rooms & Outputs',
    title: 'Show a room on a screen anywhere with an internet display link',
    steps: [
      'Sign in first: internet display links need an account. In Rooms, find the room\'s "Internet display" box and choose "Create internet link". Tavrelin asks your relay for a secure, read-only link for this room only.',
      'Choose "Copy link" to paste the link into a message, or "Show QR" so someone can scan it with a phone or tablet. Open the link in any web browser on an iPad, smart TV or laptop: it shows the room\'s name and countdown and follows every start, pause and change within a second. Viewers cannot change anything.',
      'The badge shows how the link is doing: "connected" while this computer feeds it, "reconnecting" while the internet connection is down (Tavrelin tries again every 2 seconds), "unavailable" when the relay address cannot be used securely.',
      'Choose "End link" when the screen is no longer needed: the link stops working at once. A link also ends when you remove its room, sign out, quit Tavrelin, or after 12 hours.',
    ],
  },
  {
    id: 'audience-display',
    area: 'Outputs',
    title: 'Prepare the audience display',
    steps: [
      'Connect the screen to this computer and open Outputs. Choose "Add output" and select the connected display, or use the built-in Stage Display output.',
      'Choose "Appearance & branding" to pick the layout, theme, colours, logo and message options for that screen.',
      'Logos and background images may be up to 1.5 MB and background videos up to 3 MB, but all of them share Tavrelin\'s 5 MB of storage on this computer, and each is kept twice, so about 1.8 MB of media fits in all. A file that does not fit is refused with a message and the earlier one is kept.',
      'Use "Preview" to see exactly what the screen shows, then "Open display" to put it full screen on its monitor. Long clocks such as 9:59:59, or an hour and more of overtime, are drawn smaller so that every digit stays on the screen.',
      'Use "Identify" to check which physical screen is which, and "Blackout" to blank a screen instantly without closing it.',
      'The live consoles\' "Open Stage Display" uses the monitor assigned to the Stage Display output when it is connected, and otherwise the first monitor that is not the main one. Your controls keep the keyboard focus.',
      'With only one monitor the stage display covers your controls and takes the keyboard: press Escape to turn it into an ordinary window you can move aside.',
      'While the quiz display is open, Outputs lists it as "Quiz display" with "Close display", so it can be closed after the quiz too.',
      'For phones, tablets and smart TVs, choose "Add output" and then "Get audience display link": it opens Collaboration at the room\'s links, where the read-only Audience Display link can be copied or shown as a QR code.',
    ],
  },
  {
    id: 'propresenter',
    area: 'Settings & Outputs',
    title: 'Connect Tavrelin to ProPresenter',
    steps: [
      'In ProPresenter, enable the network API (Settings → Network) and note the port.',
      'In Tavrelin open Settings → ProPresenter, turn the integration on, and enter the ProPresenter computer\'s address (127.0.0.1 when both run on the same computer) and the port (1 to 65535; any other number is refused beside the field and not stored).',
      'Choose "Test connection". Tavrelin lists the macros it found.',
      'Choose the macros to run "When programme launches" and "When programme ends". Items in the Builder can also run their own macro when they become current.',
      'Timing never depends on ProPresenter: if it is closed or unreachable, the event carries on and only the macro is missed.',
    ],
  },
  {
    id: 'remote-control',
    area: 'Settings & Outputs',
    title: 'Drive the timer from a button panel or show-control software',
    steps: [
      'Open Settings → Remote control and turn "Remote control" on. Tavrelin makes a key and lists the addresses it listens on; by default only programs on this computer can connect.',
      'To use a button panel or another computer, turn on "Allow controllers on the local network". Use this only on a network you trust: anyone there who has the key can run the timer.',
      'Choose "Show" or "Copy" to give the key to your controller. It goes in the x-tavrelin-key header (or as a bearer token) for HTTP and WebSocket, and as the first argument of every OSC message.',
      'Follow the link to the documentation page: it lists every action (start, pause, resume, toggle, adjust, reset, next, previous, message, blackout, identify), the state a controller reads, the OSC addresses and examples.',
      'Actions from a controller do exactly what the buttons do and are refused when a button would be unavailable. With a programme live, next and previous move through its items, but ending the programme is left to you in Tavrelin. The activity log shows them as "Operator (from control)".',
      'If a key is lost or shared too widely, choose "Generate new key": controllers using the old key stop working at once.',
    ],
  },
  {
    id: 'pre-event-countdown',
    area: 'Programmes',
    title: 'Use a pre-event countdown or welcome message',
    steps: [
      'Give the programme a future date and start time in the Builder and save it.',
      'On the pre-live check (or the live console before the first item starts), choose "Begin countdown". The main timer counts down to the scheduled start and the displays show "EVENT STARTING SOON" with it.',
      'Pause, add one or five minutes, or stop the countdown from the same card.',
      'For a welcome message without a countdown, type it in "Custom message" on a live console and choose "Full screen", or "Ticker" to run it beside the countdown. "Clear" removes it.',
      'Starting the first item, however you choose it, clears the countdown message and starts the item\'s timer. A programme with Auto Start ends its countdown at the start time and starts by itself.',
    ],
  },
  {
    id: 'auto-start-stop',
    area: 'Programmes',
    title: 'Start and stop a programme automatically',
    steps: [
      'In the Builder give the programme a date and a start time, turn on "Auto Start" and, if it should also end by itself, "Auto Stop". Then choose "Mark as Ready": only ready programmes start automatically.',
      'Keep Tavrelin open on any page with the navigation. At the start time (and for up to five minutes after it) the programme starts with its first item, and a notice says "Programme started".',
      'A pre-event countdown running at that moment ends and the programme starts. If another timer (a Quick Timer) is running, the programme is not started; a notice says "Auto Start blocked" and the attempt is not repeated until Tavrelin is reloaded. Start it from the pre-live check instead.',
      'With Auto Stop the programme ends at its start time plus its total planned duration, even in the middle of an item, and a notice says "Programme stopped". Use "Open programme" on a notice to go to its Builder, or "Dismiss" to close it.',
    ],
  },
  {
    id: 'live-console',
    area: 'Programmes',
    title: 'Run the live console',
    steps: [
      'The header shows "Ready" until the first item starts, then "Live", with the item position and the programme name. "Open Stage Display" puts the main timer on the stage screen.',
      'Use the minute buttons under "Adjust current item allocation" to give the current item more or less time; the report keeps both the plan and the allocation.',
      '"Programme status" shows whether the programme will finish on time, behind or ahead (its projected finish against the planned finish, to the nearest minute; the same measure as the late warning), with the planned and projected finish. "Current item" shows where the item on stage stands against the schedule.',
      'Quick Messages send a preset or your own text to the displays as a ticker or full screen; "Clear" removes it.',
      'If you leave the console, the "Live Programme" card in the sidebar, "Return to Programme" on Home and the "Unfinished live session" banner on Home, Programmes, Quick Timer and Settings take you back. The Quick Timer console never operates a programme\'s timer: while a programme is live it sends you to the programme\'s console.',
    ],
  },
  {
    id: 'collaboration',
    area: 'Collaboration',
    title: 'Invite event leads and teams',
    steps: [
      'Collaboration needs a signed-in account: in guest mode it is locked. Open Collaboration and start a room: "Internet · Recommended" creates a room on your Tavrelin relay (enter its HTTPS address under "Secure relay URL"), "Offline fallback" starts a local room for devices on the same Wi-Fi network.',
      'Share the role links under "Share a view" (Event Lead, Coordinator, Operator, Audience Display and, for internet rooms, Quiz Coordinator): copy a link, choose "Copy invite" for a ready-made invitation, or show its QR code. A local room also needs the six-digit Session PIN; an internet room shows "ANYWHERE" and needs no code.',
      'QR codes are drawn on this computer, also offline, and only for secure HTTPS links (or links on this computer). A local room\'s Wi-Fi link cannot become a QR code: copy it or send the invitation instead. Anyone who scans a code gets that role\'s access, so show it only to the intended person.',
      'Team members send timing requests, reorder requests and messages. A card appears in the corner of every screen, the Collaboration item in the sidebar shows how many items are waiting, and the live consoles list them under "Team requests".',
      'Approve or decline each request there or in the Operator Request Centre. Nothing changes on the timer or the running order until you approve it; an approved timing request changes the timer once, however often it is pressed, and every request and decision is recorded in Activity (message texts are not stored).',
      'Answering needs the room connection: while it reconnects, a request stays waiting. A reorder that no longer fits because the programme moved on is removed without changing anything.',
      'Use "Team communication" to chat with the team (up to 280 characters per message). "Run connection check" re-checks this computer\'s connection; if the room is unavailable for more than 75 seconds, choose "Create and share new room".',
      'In a local room, "Authenticated devices" lists every phone that joined; "Revoke" cuts one off at once. End the room with "End room" when the event is over: all its links stop working.',
    ],
  },
  {
    id: 'quiz',
    area: 'Quiz',
    title: 'Create and operate a quiz',
    steps: [
      'Open Quiz. Choose "Import questions" to read an Excel workbook, a CSV file, a Word document or a text-based PDF; "Import help" has a sample Excel and CSV file. Check the preview and choose "Replace deck and import". You can also add and edit questions by hand: a deck holds up to 100 questions with two to six choices each.',
      'In Word or PDF files, number each question ("1.", "2." …) and put each choice on its own line; lines such as "Answer: B", "Time: 30" and "Points: 100" set the answer key, countdown and points. Questions imported without an answer key are marked "Needs review" until you select the correct choice.',
      'Under Game setup choose individuals or teams, the question format (automatic rotation, random unused question or pick a question) and what happens to a missed answer: not passed on, or passed on for full, half, a percentage of or a fixed number of points. Add up to 12 contestants or teams.',
      'Optionally add an opening image or video and pick a stage theme (Tavrelin, Game show or Spotlight) or your own background image. "Preview" shows the stage view.',
      'Choose "Review and start". When every line of the pre-game review is ticked, choose "Launch quiz", then "Open stage display" to show the quiz on the stage screen. "Close quiz display" (or "Close display" on Outputs) closes it again.',
      'For each question: start the countdown, select the answer the contestant gives, choose "Lock final answer", then "Reveal correct answer". The stage never shows the correct answer before you reveal it. After a wrong answer you can pass the question on for bonus points.',
      'Each participant may use "50/50", "Ask the audience" and "Nominate a helper" once per quiz. For Ask the audience, type in the real show of hands; the percentages must total 100%.',
      '"Undo last result" removes the latest score and reopens that answer; "Reopen a used question…" removes every result of a question. "Show leaderboard on stage" and "Show performance" change what the audience sees.',
      'Choose "End quiz" to show the final leaderboard and keep the quiz in Completed quizzes, where "Detailed PDF" and "Detailed CSV" export the full scoring audit. The final leaderboard stays on the stage until you close the quiz display.',
    ],
  },
  {
    id: 'templates',
    area: 'Templates',
    title: 'Use templates',
    steps: [
      'Open Templates to see your saved running orders. Three starter templates are added the first time.',
      'Create a template with "New Template", or choose "Save As Template" in the Programme Builder. Template names must be unique; Tavrelin suggests a free one.',
      'Edit its name, description and items in the Template Builder and choose "Save Template". Items are stored as you edit them.',
      'To prepare an event, choose "Use Template" on the Templates page or in the New Programme menu, then add the date and start time in the Builder.',
      'Deleting a template never deletes programmes made from it. A starter template you delete does not come back.',
    ],
  },
  {
    id: 'import-programme',
    area: 'Programmes',
    title: 'Import a running order from a document',
    steps: [
      'Open Programmes (or Home) and choose "New Programme", then "Upload Document". Word (.docx), Excel (.xlsx) and PDF files with selectable text up to 15 MB are read on this computer, without internet.',
      'In a document, write one item per line with its duration at the end: "Welcome - 5", "Worship | 20 min", "Sermon (30)" or "Offering [1:30]". Numbers alone are minutes.',
      'In a spreadsheet, use header cells such as "Item", "Duration" and "Notes". Durations may be minutes, times such as 0:30, or text such as "1h 30m".',
      'The programme is created as a draft without a date or start time. Items whose duration could not be read get 5 minutes and are listed under "Please review:"; check them in the Builder. At most 150 items are imported.',
    ],
  },
  {
    id: 'activity',
    area: 'Activity',
    title: 'Review decisions after an event',
    steps: [
      'Open Activity. Every timer action, programme step, collaboration decision and quiz score is listed, newest first, with the time and who acted.',
      'Filter by category (Timer, Programme, Collaboration, Quiz, System) and search for a word, a title or a person.',
      'Choose "Export CSV" to save exactly the entries shown. In the desktop app the file is saved in your Downloads folder.',
      'Messages from the team are never stored in the log, only the fact that one arrived. The log keeps the latest 750 entries; "Clear activity log" removes them all after a confirmation.',
    ],
    screenshots: [{ src: '/help/activity.png', caption: 'Activity: filter by category, search and export the entries shown.' }],
  },
  {
    id: 'reports',
    area: 'Reports',
    title: 'Review and download event reports',
    steps: [
      'Every programme that ends leaves a report; after "End programme", "View report" on the Programmes page opens it here with its details. Open Reports and choose the period: "Last 7 days", "Last 30 days", "All time" or "Custom dates" with a From and a To date.',
      'The four figures show the events in the period and how many finished on time, the average finish against plan, the time recovered through approved allocation changes, and the items that ran over time.',
      'Under "Completed events", choose "Show details" on an event to compare planned and actual time item by item.',
      '"Download CSV" saves every item of the period as a spreadsheet file in your Downloads folder. "Download PDF" shows what the executive PDF will cover; choose "Continue to Save As" to pick where to save it. The "PDF" button on an event saves a PDF of that event alone.',
      'PDFs carry the organisation name, logo and report colour from Settings. Messages and access codes are never included.',
    ],
  },
  {
    id: 'backup',
    area: 'Settings',
    title: 'Back up or move Tavrelin data',
    steps: [
      'Open Settings → Data and choose "Save backup". The backup file holds your programmes, templates, reports, outputs, rooms, activity, quiz data (of every account that used this computer), branding and settings, and is saved in your Downloads folder as Tavrelin-backup.json. Active timers, collaboration links and sign-in details are never included.',
      'Keep the file somewhere safe, for example on another drive.',
      'To move to another computer, install Tavrelin there, open Settings → Data and choose "Restore backup", then pick the file. Tavrelin checks the file and shows when and with which version it was made; choose "Replace and restore" to replace the saved data on that computer. Every open Tavrelin window reloads with the restored data.',
      '"Restore backup" is unavailable while a timer or a live programme runs: end the session first. If the restore cannot be written, nothing is changed and your existing data is kept.',
    ],
  },
  {
    id: 'update',
    area: 'Settings',
    title: 'Check for and install an update',
    steps: [
      'A few seconds after Tavrelin opens it looks for a new version. When one exists, a window offers it with its release notes: choose "Update now", or "Later" to be asked again the next time Tavrelin opens.',
      'To check yourself, use "Check for updates" at the bottom of the sidebar, or in Settings → Software updates, which also shows the version you run and when updates were last checked.',
      'While the update installs you see its progress. Tavrelin downloads it, installs it only when it carries a valid Tavrelin signature, and reopens as the new version. If anything fails, the version you run stays as it was.',
      'Updates wait while a timer or programme is live, so an event is never interrupted: the offer appears once timing stops, and "Install and restart" is unavailable until the active timer or programme is finished.',
    ],
  },
];

export const HELP_QUESTIONS: readonly HelpQuestion[] = [
  {
    id: 'offline',
    question: 'Does Tavrelin work without internet?',
    answer:
      'Yes. Timers, programmes, displays on this computer, rooms, quizzes, activity and reports all work offline. Only internet rooms and display links, programme sync, team access and update checks need a connection. A local collaboration room works on the same Wi-Fi network without internet. If the account service cannot be reached, a signed-in computer stays signed in and every local tool keeps working; choose "Continue without an account" to work in guest mode.',
  },
  {
    id: 'change-account',
    question: 'How do I change account?',
    answer:
      'Open Settings, choose "Sign out" in the account card and confirm, then choose "Sign in" and sign in with the other account. Local programmes, timers and reports stay on this computer; quiz data is kept separately for each account. If you forgot the password, use "Forgot password?" in the sign-in window: the reset instructions go to your email.',
  },
  {
    id: 'invitation-email-missing',
    question: 'Someone did not receive their invitation email. What now?',
    answer:
      'Ask them to check their spam folder, and that you typed the address they sign in with. The invitation is saved in the workspace either way: they can sign in with that email and choose "Accept invitation" in Settings. To send the email again, change the role of the pending invitation in "Team access", or cancel the invitation and invite them again. One account can send a limited number of invitations per hour.',
  },
  {
    id: 'team-roles',
    question: 'What can each team role do?',
    answer:
      'Owner: full control, including administrators. Admin: manages people, settings and event data. Planner: creates and edits synced programmes. Operator: runs live events and collaboration rooms. Viewer: views shared programmes and team information. Owners and administrators invite people and change roles in Settings → Team access; only the owner manages administrators.',
  },
  {
    id: 'who-can-change',
    question: 'Who can change a live timer or programme?',
    answer:
      'Only the operator at this computer, and show controllers the operator has given the remote control key to (Settings → Remote control). Event leads and coordinators can send timing, reorder and message requests from their phones, but nothing changes until the operator approves. Audience displays are read-only. In a workspace, owners, administrators and planners edit shared programmes and operators run them.',
  },
  {
    id: 'remote-control-safety',
    question: 'Can someone on the venue network take over the timer?',
    answer:
      'Not without the remote control key. Remote control is off until you turn it on in Settings, listens only to this computer unless you allow the local network, and refuses every request without the right key. Requests are also limited in rate, so a flood cannot stall the show. If you think the key has leaked, choose "Generate new key" in Settings → Remote control: the old key stops working at once.',
  },
  {
    id: 'shared-programme-missing',
    question: 'Why can I not see or edit a shared programme?',
    answer:
      'Shared programmes belong to a workspace. They are shown only while you are signed in with that workspace active, so they are hidden in guest mode and in other workspaces, and they return when you sign in to the workspace again. Only owners, administrators and planners can change them: operators and viewers get a read-only view. If you were removed from the workspace, its programmes stay hidden on this computer.',
  },
  {
    id: 'room-display-link-stopped',
    question: 'Why did an internet display link stop working?',
    answer:
      'A room\'s internet display link works only while this Tavrelin window is signed in and running. It ends when someone chooses "End link", removes the room, signs out or chooses local tools only, quits Tavrelin, or after 12 hours. Create a new link from the room\'s "Internet display" box and share it again. If the badge says "reconnecting", check this computer\'s internet connection: the screen catches up as soon as it is back.',
  },
  {
    id: 'phone-join-screen',
    question: 'Why did a phone return to the join screen?',
    answer:
      'The join screen appears when the page has no room code for this room: for example when the link was opened in a new browser tab, when the room was ended and started again (a new room has new links and a new code), or when the code was not accepted or this computer could not be reached on the same network. Enter the six-digit code shown in Collaboration again, or share the current links. A device whose access was revoked shows "Access revoked".',
  },
  {
    id: 'collaboration-qr-local',
    question: 'Why is there no QR code or quiz link for a local room?',
    answer:
      'A local room\'s links are plain Wi-Fi addresses, and Tavrelin draws QR codes only for secure HTTPS links, so that nobody can hand out a code that leads somewhere else. Copy the link or use "Copy invite" instead, or start an internet room, whose links are secure and also offer the Quiz Coordinator view.',
  },
  {
    id: 'phone-code-refused',
    question: 'Why is a phone refused although the code is now right?',
    answer:
      'To stop guessing, the room makes a phone wait after five wrong codes; each further wrong code doubles the wait, up to a minute, and after twenty wrong codes that network address is refused for 15 minutes. Phones that typed the right code first time are never held up. Phones that share one Wi-Fi address (some guest networks) share the count, so ask people to check the code before they try again. While the room is full (over 500 connections from one address, or over 2,000 in total) new phones are turned away until others leave. A phone that sends far more than any person could, or a message over 32 KB, is disconnected or refused; reloading the page joins again.',
  },
  {
    id: 'before-event',
    question: 'What should I do before an event?',
    answer:
      'Check the running order and its start time, mark the programme Ready and open the pre-live check ("Pre-live check" in the Builder or on the programme in the Programmes list). Set the pace of each item so Zazuz Idev can help if the event runs late. Connect and test the displays in Outputs (use Identify and Preview), start the collaboration room and share the links, check ProPresenter if you use it, and make a backup in Settings.',
  },
  {
    id: 'quiz-point',
    question: 'How do I fix a wrongly awarded quiz point?',
    answer:
      'On the quiz screen choose "Undo last result" to remove the latest result, or pick the question under "Reopen a used question…" to remove every result recorded for it. The points are taken back from the participants and the correction is recorded in Activity, so the scoring audit stays complete.',
  },
  {
    id: 'quiz-import-problems',
    question: 'Why was my quiz file refused?',
    answer:
      'The importer checks every row or numbered question and lists the first five problems, such as a blank question, a missing Option A or B, or a Correct Answer that is not A–F or the exact text of a choice. Nothing is imported until the file passes, so your current deck stays as it was. Spreadsheets and CSV files may be up to 2 MB, Word and PDF files up to 10 MB; scanned PDFs have no text to read, so use the Word or Excel version instead.',
  },
  {
    id: 'quiz-stage-window',
    question: 'How do I show the quiz on the stage screen?',
    answer:
      'Choose "Open stage display" on the quiz screen: the desktop app opens the quiz display full screen. It follows every step you take on the quiz screen, shows the opening media, the question, the leaderboard or one participant\'s performance, and never shows the correct answer before you reveal it. To take it off the screen, choose "Close quiz display" on the quiz screen or "Close display" on its card in Outputs.',
  },
  {
    id: 'quiz-accounts',
    question: 'Where are my quizzes kept?',
    answer:
      'On this computer, separately for each signed-in account (and once more for when nobody is signed in). Completed quizzes appear under Completed quizzes at once after you switch account; the quiz you are editing switches over the next time the app window loads. Up to 50 completed quizzes are kept; remove old ones from the list or export them first.',
  },
  {
    id: 'storage',
    question: 'Where is my information stored?',
    answer:
      'On this computer, inside Tavrelin. Programmes, templates, reports, activity and settings never leave it unless you create a backup file, keep a programme in a signed-in workspace, or start an internet room. Exported files are saved in your Downloads folder.',
  },
  {
    id: 'clear-local-data',
    question: 'What does "Clear local data" remove, and when can I use it?',
    answer:
      'It removes the programmes, templates, reports, activity, settings, outputs and timer rooms stored on this computer, in every Tavrelin window at once: open display windows go back to an empty state and nothing comes back afterwards. It is offered only when the main timer is idle, no live session is running and no timer room is in use (reset or remove started rooms first). Make a backup first if you may need the data again.',
  },
  {
    id: 'storage-limit',
    question: 'How much can Tavrelin store?',
    answer:
      'Tavrelin keeps up to 5 MB on this computer, shared by programmes, settings and every logo and background. Output logos and backgrounds are kept twice, so about 1.8 MB of media fits in all. When a new file would not fit, Tavrelin says so and keeps the earlier one: remove a logo or background you no longer need, or choose a smaller file.',
  },
  {
    id: 'email-reports',
    question: 'Can Tavrelin email reports yet?',
    answer: 'Not yet. Download the report as a CSV or PDF from Reports and attach it to an email yourself.',
  },
  {
    id: 'executive-report',
    question: 'What information is included in an executive report?',
    answer:
      'The executive PDF covers the chosen period: the number of events, how many finished on plan, how much of each programme was run, the average finish against plan, a trend of finish times, written findings, how time was allocated, and an item-by-item breakdown of each event. It carries your logo and report colour.',
  },
  {
    id: 'report-files',
    question: 'Where do downloaded reports go?',
    answer:
      'The CSV is saved in your Downloads folder as Tavrelin-service-report.csv; an existing file is never replaced, a numbered copy is made instead. For a PDF, Tavrelin asks where to save it. In a web browser both are ordinary downloads.',
  },
  {
    id: 'report-apostrophe',
    question: 'Why do some cells in the report CSV start with an apostrophe?',
    answer:
      'A programme or item name that begins with =, +, - or @ could be run as a formula by a spreadsheet. Tavrelin puts an apostrophe in front so the name is shown as plain text. Numbers, including negative differences, are left as numbers.',
  },
  {
    id: 'report-custom-dates',
    question: 'Why can I not download a PDF for my custom dates?',
    answer:
      'A custom period needs both a From and a To date, and the To date must be on or after the From date. The downloads are also unavailable while the period holds no completed event.',
  },
  {
    id: 'report-incomplete',
    question: 'Why is a report marked incomplete?',
    answer:
      'Some planned items were not run: the programme was ended early, or the items were never reached. Timing is compared only when every item was run or deliberately skipped, so an incomplete run is shown as "Incomplete" instead of being judged early or late.',
  },
  {
    id: 'closed-unexpectedly',
    question: 'What happens if Tavrelin closes unexpectedly?',
    answer:
      'Your data is kept. When you open Tavrelin again, a timer or programme that was live is ended with the last time it was known to be running, and its report is written. Tavrelin also offers a diagnostic report about the closure, which stays on this computer. Reloading the window during an event does not end anything: the timer carries on.',
  },
  {
    id: 'monitor-unplugged',
    question: 'What happens if a display\'s monitor is unplugged during an event?',
    answer:
      'The display keeps showing: it moves to your main monitor as an ordinary window, and a notice in the main window says which display moved. When the monitor is plugged back in, the display returns to it full screen without taking the keyboard from your controls.',
  },
  {
    id: 'unfinished-session',
    question: 'What is the "Unfinished live session" banner?',
    answer:
      'It appears while a programme is live and you are on another page. "Resume session" returns to the live console and, if the main timer was ended or replaced in the meantime (for example by a Quick Timer), restarts it for the current item. "End session" ends the programme straight away, marks the items not yet run as Not Run and writes its report.',
  },
  {
    id: 'propresenter-missed',
    question: 'Why did a ProPresenter macro not run?',
    answer:
      'Tavrelin sends each macro once and never waits for it, so timing is never held up. If ProPresenter is closed, unreachable or does not answer within four seconds, that macro is simply missed. Check the address and port (1 to 65535) with "Test connection" in Settings → ProPresenter, and make sure the integration is turned on.',
  },
  {
    id: 'internet-interruption',
    question: 'Will an internet interruption stop the event timer?',
    answer:
      'No. The timer runs on this computer and keeps counting, and displays connected to this computer keep showing it. Only devices joined through an internet room or link lose their connection until the internet returns. Requests they sent stay in the Request Centre; Tavrelin reconnects to the room by itself and shows "Reconnecting…" meanwhile.',
  },
  {
    id: 'import-documents',
    question: 'Which documents can I import as a programme?',
    answer:
      'Word documents (.docx), Excel workbooks (.xlsx, first sheet) and PDF files that contain selectable text, up to 15 MB. A scanned PDF has no text to read: use the Word or Excel version instead. Older .doc and .xls files must be saved in the newer format first.',
  },
  {
    id: 'import-five-minutes',
    question: 'Why did some imported items get 5 minutes?',
    answer:
      'When a line or row has no duration Tavrelin can read, the item gets 5 minutes and is listed under "Please review:" after the import. Set the right duration in the Builder.',
  },
  {
    id: 'backup-why',
    question: 'Why should I create a backup?',
    answer:
      'Everything is stored on this computer only. A backup file protects your programmes, templates, reports and settings against a lost or replaced computer, and is the way to move them to another one.',
  },
  {
    id: 'backup-refused',
    question: 'Why was my backup file refused?',
    answer:
      'Tavrelin restores only its own backup files, up to 8 MB, and checks every part before it changes anything. A file that was edited, cut short or made by another program is refused with the reason, and your current data stays as it is.',
  },
  {
    id: 'update-safe',
    question: 'Can an update break a running event or install something harmful?',
    answer:
      'No. Updates are never installed while a timer or programme is live, and Tavrelin installs only packages signed with its own key; anything unsigned or altered is refused and the current version keeps running. After an update restart Tavrelin does not report a crash.',
  },
];
