// Resource ids of the program.
#pragma once

#define IDR_MAINFRAME 128
#define IDD_SEARCH_DIALOG 129
#define IDD_ABOUTBOX 100
// Shares 129 with IDD_SEARCH_DIALOG without a clash, because strings and dialogs are registered in
// separate tables.
#define IDS_ABOUTBOX 129
#define IDS_NO_ANSWER 130
#define IDS_NO_PHRASE_BOX 131
#define IDS_NO_BROWSER 132
#define IDC_LINK 1000
#define IDM_ABOUTBOX 0x0010
