// The build this script belongs to; the site's assembly writes it in, and the page checks
// it against its own before the game starts.
Module['velkaroScriptBuild'] = '@VELKARO_BUILD@';
