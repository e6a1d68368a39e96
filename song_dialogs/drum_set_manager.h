// The drum set manager (Options > Device Sets…, DLOG 537): the sets of the preferences file,
// one at a time (gCurrentDrumSetIndex), with the 128 notes of the shown set in a scrolling
// list (item 11 drawn, clicks through item 8, scroll bar 9): note name, number and drum name.
// The set name (10) opens the set pop-up; a row click makes its note current, plays it when
// Audition (16) is on, and opens the pop-up of the names to give the note. Delete (3, with at
// least two sets), Duplicate… (4), Add Name… (5, a custom name), Import… and Export… (6, 7, a
// drum-map file 'MDRM'), Remove Name… (12, a custom name taken out of the set). OK writes the
// shown set; Cancel drops what was not written. Main thread.
#pragma once

void RunDrumSetManager();
