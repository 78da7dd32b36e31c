/*
 * Builds and runs the skin's modal message box, and routes every request through a replaceable
 * service. SMessageBox asks GetMessageBoxService, which returns the installed service or a
 * built-in one that creates an SMessageBoxImpl for each call. The box is built from the stored
 * template, or from the "LAYOUT:XML_MSGBOX" resource when none is set. Fill then shows the button
 * page for the type and records the default button. Button commands and the Escape and Return keys
 * end the modal loop with the answer.
 */
#include "platform/ui/SMessageBox.h"

#include <atomic>
#include <sstream>

#include "platform/os/Log.h"
#include "platform/ui/IDisplayBackend.h"
#include "platform/ui/SApplication.h"

namespace qv::ui {
namespace {

// Creates a new SMessageBoxImpl for each call, so no window or state carries over from one box to
// the next.
class SkinMessageBoxService : public IMessageBoxService {
public:
    int MessageBox(HWND owner, const SStringW& text, const SStringW& caption, UINT type) override {
        SMessageBoxImpl box;
        return box.MessageBox(owner, text, caption, type);
    }
};

// Null means the skin's own box. It is loaded on every call, so a service installed later applies
// to the next box shown.
std::atomic<IMessageBoxService*> g_service{nullptr};

// The template is set once at start-up, before any box is shown.
pugi::xml_document& TemplateDoc() {
    // Holds its own copy of the template, separate from the node that was passed to
    // SetMsgTemplate.
    static pugi::xml_document doc;
    return doc;
}

// The page of "btnSwitch" for a type: 0 OK, 1 Yes/No, 2 Yes/No/Cancel.
int PageOf(UINT type) {
    // Any other type, for example MB_OKCANCEL, gets page 0.
    switch (type & MB_TYPEMASK) {
    case MB_YESNO: return 1;
    case MB_YESNOCANCEL: return 2;
    default: return 0;
    }
}

}  // namespace

void SetMessageBoxService(IMessageBoxService* service) { g_service.store(service); }

IMessageBoxService& GetMessageBoxService() {
    // Lives for the whole run, so the reference returned is still valid when no service is
    // installed.
    static SkinMessageBoxService skin;
    IMessageBoxService* s = g_service.load();
    return s ? *s : skin;
}

bool CanShowModalBoxes() { return g_service.load() != nullptr || IsDisplayBackendInstalled(); }

int SMessageBox(HWND owner, const SStringW& text, const SStringW& caption, UINT type) {
    return GetMessageBoxService().MessageBox(owner, text, caption, type);
}

BOOL SetMsgTemplate(pugi::xml_node top) {
    // Resetting first means an empty node leaves no earlier template behind.
    TemplateDoc().reset();
    if (!top) return FALSE;
    TemplateDoc().append_copy(top);
    return TRUE;
}

int SMessageBoxImpl::MessageBox(HWND owner, const SStringW& text, const SStringW& caption, UINT type) {
    // Owns the fallback layout. It must outlive `top`, which points into it until it has been
    // printed below.
    pugi::xml_document loaded;
    pugi::xml_node top = TemplateDoc().document_element();
    if (!top) {
        SApplication* app = SApplication::getSingletonPtr();
        if (!app || !app->LoadXmlResource(loaded, u"LAYOUT:XML_MSGBOX", u"LAYOUT")) {
            QV_LOGE("no message-box layout");
            return IDCANCEL;
        }
        top = loaded.document_element();
    }
    std::ostringstream xml;
    // The chosen layout is printed back to compact text, because CreateFromXml takes a string.
    top.print(xml, "", pugi::format_raw);
    if (!CreateFromXml(SStringW::FromUtf8(xml.str()), owner)) return IDCANCEL;
    if (!Fill(text, caption, type)) {
        // The window already exists at this point, so it is destroyed before IDCANCEL is returned.
        DestroyWindow();
        return IDCANCEL;
    }
    return static_cast<int>(DoModal(owner));
}

bool SMessageBoxImpl::Fill(const SStringW& text, const SStringW& caption, UINT type) {
    m_type = type;
    SetTitle(caption);
    if (SWindow* title = FindChildByName(u"msgtitle")) title->SetWindowText(caption);
    if (SWindow* body = FindChildByName(u"msgtext")) body->SetWindowText(text);
    SWindow* pages = FindChildByName(u"btnSwitch");
    if (!pages) {
        QV_LOGE("message-box layout without btnSwitch");
        return false;
    }
    // Example: MB_YESNOCANCEL gives page 2. The third child of btnSwitch is shown, the other pages
    // are hidden, and the first child of that page supplies the id the Return key uses.
    const int wanted = PageOf(type);
    int index = 0;
    bool found = false;
    for (SWindow* page = pages->GetWindow(GSW_FIRSTCHILD); page; page = page->GetWindow(GSW_NEXTSIBLING), ++index) {
        page->SetVisible(index == wanted, false);
        if (index != wanted) continue;
        found = true;
        if (SWindow* first = page->GetWindow(GSW_FIRSTCHILD)) m_defaultId = first->GetID();
    }
    if (!found) QV_LOGE("message-box layout has no page %d", wanted);
    UpdateLayout();
    // This is false when btnSwitch has fewer children than the wanted page. MessageBox then
    // destroys the box and returns IDCANCEL.
    return found;
}

BOOL SMessageBoxImpl::_HandleEvent(EventArgs* e) {
    // Only commands from the four answer ids end the box. Any other command goes back unhandled
    // with FALSE.
    if (e->GetID() != EVT_CMD) return FALSE;
    switch (e->idFrom) {
    case IDOK:
    case IDCANCEL:
    case IDYES:
    case IDNO:
        EndDialog(e->idFrom);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL SMessageBoxImpl::ProcessWindowMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    if (msg == WM_KEYDOWN && (wParam == VK_ESCAPE || wParam == VK_RETURN)) {
        // Escape is Cancel, and a Yes/No box has none: it takes an answer.
        if (wParam == VK_ESCAPE && (m_type & MB_TYPEMASK) == MB_YESNO) {
            result = 0;
            return TRUE;
        }
        // Return answers with m_defaultId, which is the first button of the page Fill showed, or
        // IDOK if that page was empty.
        EndDialog(wParam == VK_ESCAPE ? IDCANCEL : m_defaultId);
        result = 0;
        return TRUE;
    }
    return SHostDialog::ProcessWindowMessage(hwnd, msg, wParam, lParam, result);
}

}  // namespace qv::ui
