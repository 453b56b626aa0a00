// The File menu's print and export commands as the teacher meets them: each
// dialog, then the run it asks for on the print engine or the exporter
// (again on the printer after the preview's Print..., the dialog again
// after its Dialog...).
#pragma once

class GkWindow;
class QWprintJob;
class QWwebCTexporter;

// File > Print Test.
void QWprintTestWithDialog(QWprintJob& job);
// File > Print Question Bank: the dialog on the job's bank settings.
void QWprintBankWithDialog(QWprintJob& job);
// File > Test to Disk: the dialog, the output file, then the first selected
// version written in the format chosen.
void QWtestToDiskWithDialog(QWprintJob& job);
// File > Test to WebCT: the dialog, the place, the files.  False when it
// was cancelled or the export said it did not do all it was asked (told).
bool QWexportWebCTWithDialog(QWwebCTexporter& exporter, GkWindow* owner);
