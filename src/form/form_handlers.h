#pragma once

// TForm1's three handlers, FormCreate, Button1Click and FormClose, as every front end has them.

#include "session.h"

namespace kld2kml::form {

// The handlers of the window's own events: created, the open button, closed.
// Each hands its event to the session. A front end's TForm1 takes them as its
// own (a private base, its handlers named in TForm1 by using-declarations)
// and calls them from its toolkit's events.
class FormHandlers {
protected:
    // `session` is the window's; it may be constructed after this, and is
    // used only once the window runs its handlers.
    explicit FormHandlers(Session& session) : session_(session) {}
    FormHandlers(const FormHandlers&) = delete;
    FormHandlers& operator=(const FormHandlers&) = delete;
    ~FormHandlers() = default;

    void FormCreate() { session_.FormCreate(); }
    void Button1Click() { session_.Button1Click(); }
    void FormClose() { session_.FormClose(); }

private:
    Session& session_;
};

}  // namespace kld2kml::form
