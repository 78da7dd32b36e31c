/*
 * Base of the OK/Cancel dialogs: it routes WM_INITDIALOG to OnInitDialog and the layout's OK,
 * close and cancel buttons to OnOK or to a cancel. Everything else passes to the host dialog.
 */
#include "plugin/dialogs/OkCancelDialog.h"

BOOL COkCancelDialog::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg == WM_INITDIALOG) {
        OnInitDialog();
        result = 0;
        return TRUE;
    }
    return SHostDialog::ProcessWindowMessage(hwnd, msg, wParam, lParam, result);
}

BOOL COkCancelDialog::_HandleEvent(qv::ui::EventArgs* e) {
    if (e && e->GetID() == qv::ui::EVT_CMD) {
        if (e->nameFrom == u"btnOK") {
            // OnOK decides itself whether the dialog ends.
            OnOK();
            return TRUE;
        }
        if (e->nameFrom == u"btn_close" || e->nameFrom == u"btnCancel") {
            EndDialog(IDCANCEL);
            return TRUE;
        }
    }
    return SHostDialog::_HandleEvent(e);
}
