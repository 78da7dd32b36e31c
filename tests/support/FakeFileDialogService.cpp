/*
 * Stands in for the desktop file chooser in tests: constructing it installs it as the service and
 * destroying it uninstalls it. Open and save share one answering step that records the request,
 * then hands out the queued results first in, first out.
 */
#include "tests/support/FakeFileDialogService.h"

namespace qv::test {

FakeFileDialogService::FakeFileDialogService() { desktop::SetFileDialogService(this); }

FakeFileDialogService::~FakeFileDialogService() { desktop::SetFileDialogService(nullptr); }

void FakeFileDialogService::QueueAnswer(std::optional<std::u16string> answer) {
    if (answer) {
        answers_.push_back({desktop::FileChooserResult::Chosen, std::move(*answer), {}});
    } else {
        answers_.push_back({desktop::FileChooserResult::Cancelled, {}, {}});
    }
}

void FakeFileDialogService::QueueUnavailable() {
    answers_.push_back({desktop::FileChooserResult::Unavailable, {}, "no chooser in the test"});
}

desktop::FileChooserResult FakeFileDialogService::OpenFile(const desktop::FileDialogOptions& options) {
    return Answer(false, options);
}

desktop::FileChooserResult FakeFileDialogService::SaveFile(const desktop::FileDialogOptions& options) {
    return Answer(true, options);
}

// Records the request before answering, so even a dialog with nothing queued appears in Requests()
// and gets Cancelled.
desktop::FileChooserResult FakeFileDialogService::Answer(bool save, const desktop::FileDialogOptions& options) {
    requests_.push_back(Request{save, options});
    if (answers_.empty()) return {desktop::FileChooserResult::Cancelled, {}, {}};
    desktop::FileChooserResult answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

}  // namespace qv::test
