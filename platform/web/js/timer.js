// The browser's side of the frame loop's wait, joined to the program by the build.
mergeInto(LibraryManager.library, {
  // Sleeps for about `ms` milliseconds, or until the page calls Module.velkaroWake. The timer
  // is set from a message task: a timer set from inside a timer that was itself set from a
  // timer, and so on, is stretched to at least 4 ms by browsers, which a loop of 10 ms frames
  // would feel; a message task starts that count again.
  web_sleep: function (ms) {
    return Asyncify.handleSleep(function (wakeUp) {
      var channel = Module.velkaroSleepChannel || (Module.velkaroSleepChannel = new MessageChannel());
      var state = 0;  // 0: before the timer, 1: timer set, 2: awake
      var timer = 0;
      var finish = function () {
        if (state == 2) return;
        state = 2;
        clearTimeout(timer);
        Module.velkaroWake = null;
        wakeUp();
      };
      channel.port1.onmessage = function () {
        if (state == 0 && ms > 0) {
          state = 1;
          timer = setTimeout(finish, ms);
        } else {
          finish();
        }
      };
      // Called from event handlers that run inside the program: the loop goes on in a task
      // of its own, after the handler has returned.
      Module.velkaroWake = function () { channel.port2.postMessage(0); };
      channel.port2.postMessage(0);
    });
  },
});
