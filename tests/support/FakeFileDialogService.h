#pragma once
// A file dialog service for tests: installs itself for its lifetime, records
// every request and answers with the paths queued by the test (cancel when
// none is queued), or as a desktop without any chooser.
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/desktop/FileDialog.h"

namespace qv::test {

class FakeFileDialogService final : public desktop::IFileDialogService {
public:
    struct Request {
        bool save;
        desktop::FileDialogOptions options;
    };

    FakeFileDialogService();
    ~FakeFileDialogService() override;
    FakeFileDialogService(const FakeFileDialogService&) = delete;
    FakeFileDialogService& operator=(const FakeFileDialogService&) = delete;

    // The answer to the next dialog: a path, or nothing for cancel.
    void QueueAnswer(std::optional<std::u16string> answer);
    // The next dialog cannot be shown: no chooser on this desktop.
    void QueueUnavailable();
    const std::vector<Request>& Requests() const { return requests_; }

    desktop::FileChooserResult OpenFile(const desktop::FileDialogOptions& options) override;
    desktop::FileChooserResult SaveFile(const desktop::FileDialogOptions& options) override;

private:
    desktop::FileChooserResult Answer(bool save, const desktop::FileDialogOptions& options);

    std::deque<desktop::FileChooserResult> answers_;
    std::vector<Request> requests_;
};

}  // namespace qv::test
