<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- The program's own small Polish catalogue for the toolkit's standard
     texts, loaded only when Qt's own qtbase_pl is not installed.
     scripts/make-qm.py compiles it into qtbase_pl.qm beside it. -->
<TS version="2.1" language="pl">
<context>
    <name>QPlatformTheme</name>
    <message><source>OK</source><translation>OK</translation></message>
    <message><source>Save</source><translation>Zapisz</translation></message>
    <message><source>Save All</source><translation>Zapisz wszystko</translation></message>
    <message><source>Open</source><translation>Otwórz</translation></message>
    <message><source>&amp;Yes</source><translation>&amp;Tak</translation></message>
    <message><source>Yes to &amp;All</source><translation>Tak dla &amp;wszystkich</translation></message>
    <message><source>&amp;No</source><translation>&amp;Nie</translation></message>
    <message><source>N&amp;o to All</source><translation>Ni&amp;e dla wszystkich</translation></message>
    <message><source>Abort</source><translation>Przerwij</translation></message>
    <message><source>Retry</source><translation>Ponów</translation></message>
    <message><source>Ignore</source><translation>Zignoruj</translation></message>
    <message><source>Close</source><translation>Zamknij</translation></message>
    <message><source>Cancel</source><translation>Anuluj</translation></message>
    <message><source>Discard</source><translation>Odrzuć</translation></message>
    <message><source>Help</source><translation>Pomoc</translation></message>
    <message><source>Apply</source><translation>Zastosuj</translation></message>
    <message><source>Reset</source><translation>Przywróć</translation></message>
    <message><source>Restore Defaults</source><translation>Przywróć domyślne</translation></message>
    <message><source>Don&apos;t Save</source><translation>Nie zapisuj</translation></message>
    <message><source>Close without Saving</source><translation>Zamknij bez zapisywania</translation></message>
</context>
<context>
    <name>QLineEdit</name>
    <message><source>&amp;Undo</source><translation>&amp;Cofnij</translation></message>
    <message><source>&amp;Redo</source><translation>&amp;Przywróć</translation></message>
    <message><source>Cu&amp;t</source><translation>W&amp;ytnij</translation></message>
    <message><source>&amp;Copy</source><translation>&amp;Kopiuj</translation></message>
    <message><source>&amp;Paste</source><translation>&amp;Wklej</translation></message>
    <message><source>Delete</source><translation>Usuń</translation></message>
    <message><source>Select All</source><translation>Zaznacz wszystko</translation></message>
</context>
<context>
    <name>QWidgetTextControl</name>
    <message><source>&amp;Undo</source><translation>&amp;Cofnij</translation></message>
    <message><source>&amp;Redo</source><translation>&amp;Przywróć</translation></message>
    <message><source>Cu&amp;t</source><translation>W&amp;ytnij</translation></message>
    <message><source>&amp;Copy</source><translation>&amp;Kopiuj</translation></message>
    <message><source>&amp;Paste</source><translation>&amp;Wklej</translation></message>
    <message><source>Delete</source><translation>Usuń</translation></message>
    <message><source>Select All</source><translation>Zaznacz wszystko</translation></message>
</context>
</TS>
