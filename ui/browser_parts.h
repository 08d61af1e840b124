// What the browser and its text finder work with, handed to both at once:
// the wiki, the open page, the contents, the screen, the keys, the idle
// task, the settings and the error text.
#ifndef QUARVEL_UI_BROWSER_PARTS_H
#define QUARVEL_UI_BROWSER_PARTS_H

class ScreenFrame;
class ErrorText;
class IdleTask;
class Keyboard;
class PageDocument;
class PageIndex;
class WikiCore;
struct Settings;

struct BrowserParts {
    WikiCore* core;
    PageDocument* document;
    PageIndex* index;
    ScreenFrame* frame;
    Keyboard* keyboard;
    IdleTask* idle;
    Settings* settings;
    ErrorText* errorText;
};

#endif
