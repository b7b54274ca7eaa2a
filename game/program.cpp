// The Ravok: the game program, statement by statement. The number after each statement
// is its source line; a label stands where a jump or a GOSUB lands.
//
// Main program: start (1-35), turn loop (37-66), location description routine (68-79),
// command routine (81-177), descriptions of the nine locations (179-223), the fight
// ending (225-237), the play-dead ending (239-248). get_command (250-292) is in
// get_command.cpp.
#include "game/game.h"
#include "game/statements.h"
#include "runtime/console/console_statements.h"
#include "runtime/display/screen_statements.h"
#include "runtime/files/chained_start.h"
#include "runtime/frame/program_end.h"
#include "runtime/frame/runtime.h"
#include "runtime/input/timing.h"
#include "runtime/strings/string_functions.h"

GameVariables game;

namespace {

// The return points of the main program's GOSUBs: 1 and 2 in the turn loop, 3 to 11
// after the nine description calls.
constexpr int32_t kReturnPoints = 11;

// exits(location), with the index rounded and bound-checked.
RtString* exits_here() {
  return *string_array_element(game.exits, nearest_int_extended(*game.location));
}

// INSTR(exits(location), direction): non-zero when the exits name that direction.
template <int32_t N>
int32_t exits_contain(const char (&direction)[N]) {
  return func_instr(exits_here(), literal(direction));
}

// IF command = "A" OR command = "B" ...: any of the words matches.
template <typename... Words>
int32_t command_is(const Words&... words) {
  return (string_equal(game.command, literal(words)) | ...);
}

}  // namespace

void program_main() {
  const ProcedureMarks marks = procedure_enter();
  ValidityRecord* scope = validity_new();
  scope->kind = kValidityScope;
  game.location = numeric_variable<float>();
  game.has_knife = numeric_variable<float>();
  game.limit_minutes = numeric_variable<float>();
  game.limit_seconds = numeric_variable<float>();
  game.time_limit = numeric_variable<float>();
  game.deadline = numeric_variable<double>();
  game.exits = string_array_new(1, 9);
  game.command = string_variable();
  chained_start_check();

  auto done = [&marks](int32_t line) { statement_done(marks, line); };

  *game.location = 1;
  done(1);
  *game.has_knife = 1;
  done(3);

  screen(12, 0, 0, 0, 1);
  done(6);
  color(7, 0, 0, 3);
  done(7);
  cls(0, 0, 0);
  done(8);

  *game.limit_minutes = 10;
  done(11);
  *game.limit_seconds = 0;
  done(12);
  *game.time_limit = *game.limit_minutes * 60 + *game.limit_seconds;
  done(13);

  string_assign(*string_array_element(game.exits, 1), literal("SOUTH"));
  done(16);
  string_assign(*string_array_element(game.exits, 2), literal("NORTH, EAST, OR WEST"));
  done(17);
  string_assign(*string_array_element(game.exits, 3), literal("WEST"));
  done(18);
  string_assign(*string_array_element(game.exits, 4), literal("EAST OR SOUTH"));
  done(19);
  string_assign(*string_array_element(game.exits, 5), literal("NORTH OR SOUTH"));
  done(20);
  string_assign(*string_array_element(game.exits, 6), literal("NORTH OR EAST"));
  done(21);
  string_assign(*string_array_element(game.exits, 7), literal("WEST OR EAST"));
  done(22);
  string_assign(*string_array_element(game.exits, 8), literal("NORTH OR WEST"));
  done(23);
  string_assign(*string_array_element(game.exits, 9), literal("SOUTH"));
  done(24);

  print_line();
  done(26);
  print_line();
  done(27);
  print_line(literal("You come back from a long hike along the ridge, tired but happy."));
  done(28);
  print_line(literal("Your campsite is torn apart: the tent in shreds, the food gone, claw marks"));
  done(29);
  print_line(literal("on every tree. Whatever did this is still out there in the woods, waiting"));
  done(30);
  print_line(literal("for you to make one mistake. It has a taste for human flesh."));
  done(31);
  print_line();
  done(32);

  wait_for_key(marks, 34);
  *game.deadline = timer(0.001) + *game.time_limit;
  done(35);

line_37:
  statement_end(37);
  cls(0, 0, 0);
  done(38);
  print_line();
  done(39);
  print_line();
  done(40);
  print_line(func_space(74));
  done(41);
  print_line(func_space(74));
  done(42);
  print_line(func_space(74));
  done(43);
  print_line(literal("                                The Ravok                                 "));
  done(44);
  print_line(func_space(74));
  done(45);
  print_line(literal("                                 Written by                               "));
  done(46);
  print_line(func_space(74));
  done(47);
  print_line(literal("                                 The Ravok Team"));
  done(48);
  print_line();
  done(49);
  print_line(literal("                             A forest adventure, 2026"));
  done(50);
  print_line();
  done(51);

  print_items({func_space(38)}, false);
  done(52);
  if (release_condition(marks, exits_contain("NORTH"))) {
    print_line(literal("N"));
  } else {
    print_line();
  }
  done(53);
  print_items({literal("*---------------------------------* ")}, false);
  done(54);
  if (release_condition(marks, exits_contain("WEST"))) {
    print_items({literal("W")}, false);
  } else {
    print_items({literal(" ")}, false);
  }
  done(55);
  print_items({literal(" + ")}, false);
  done(56);
  if (release_condition(marks, exits_contain("EAST"))) {
    print_items({literal("E")}, false);
  } else {
    print_items({literal(" ")}, false);
  }
  done(57);
  print_line(literal(" *------------------------------------*"));
  done(58);
  print_items({func_space(38)}, false);
  done(59);
  if (release_condition(marks, exits_contain("SOUTH"))) {
    print_line(literal("S"));
  } else {
    print_line();
  }
  done(60);

  print_line();
  done(61);
  print_line(literal("If you are stuck just type HELP."));
  done(62);
  print_line();
  done(63);

  gosub_push(1);
  goto line_68;
return_1:
  done(64);
  gosub_push(2);
  goto line_81;
return_2:
  done(65);
  goto line_37;  // line 66

  // The location description routine.
line_68:
  statement_end(68);
  if (*game.location == 1) {
    gosub_push(3);
    goto line_179;
  }
return_3:
  done(69);
  if (*game.location == 2) {
    gosub_push(4);
    goto line_185;
  }
return_4:
  done(70);
  if (*game.location == 3) {
    gosub_push(5);
    goto line_189;
  }
return_5:
  done(71);
  if (*game.location == 4) {
    gosub_push(6);
    goto line_194;
  }
return_6:
  done(72);
  if (*game.location == 5) {
    gosub_push(7);
    goto line_199;
  }
return_7:
  done(73);
  if (*game.location == 6) {
    gosub_push(8);
    goto line_205;
  }
return_8:
  done(74);
  if (*game.location == 7) {
    gosub_push(9);
    goto line_210;
  }
return_9:
  done(75);
  if (*game.location == 8) {
    gosub_push(10);
    goto line_215;
  }
return_10:
  done(76);
  if (*game.location == 9) {
    gosub_push(11);
    goto line_220;
  }
return_11:
  done(77);

// RETURN: back behind the GOSUB that called; with no GOSUB pending (error 3) the
// program goes on with the next statement.
#define RETURN_STATEMENT(line)   \
  switch (gosub_return(kReturnPoints)) { \
    case 1: goto return_1;       \
    case 2: goto return_2;       \
    case 3: goto return_3;       \
    case 4: goto return_4;       \
    case 5: goto return_5;       \
    case 6: goto return_6;       \
    case 7: goto return_7;       \
    case 8: goto return_8;       \
    case 9: goto return_9;       \
    case 10: goto return_10;     \
    case 11: goto return_11;     \
    default: done(line);         \
  }

  RETURN_STATEMENT(79);

  // The command routine.
line_81:
  statement_end(81);
  print_items({literal("> ")}, false);
  done(82);
  string_assign(game.command, get_command());
  done(83);
  string_assign(game.command, func_ltrim(func_rtrim(func_ucase(game.command))));
  done(84);

  if (release_condition(marks, command_is("END", "QUIT", "EXIT", "Q"))) {
    done(85);
    program_end();  // line 86
  }
  done(85);

  if (release_condition(marks, command_is("HELP", "H", "?"))) {
    done(88);
    cls(0, 0, 0);
    done(89);
    print_line(literal("HERE ARE SOME BASIC COMMANDS THAT CAN BE USED IN THE GAME..."));
    done(90);
    print_line();
    done(91);
    print_line(literal("NORTH, EAST ,SOUTH, AND WEST - MOVE TO AN AVAILABLE LOCATION"));
    done(92);
    print_line(literal("EXAMINE (OBJECT)             - EXAMINE AN OBJECT"));
    done(93);
    print_line(literal("USE (OBJECT)                 - USE AN OBJECT"));
    done(94);
    print_line(literal("TAKE (OBJECT)                - TAKE OR MOVE AN OBJECT"));
    done(95);
    print_line(literal("INVENTORY                    - VIEW YOUR INVENTORY"));
    done(96);
    print_line(literal("DRINK                        - DRINK BEER"));
    done(97);
    print_line(literal("UNLOCK                       - UNLOCK DOOR"));
    done(98);
    print_line(literal("HELP                         - VIEW THIS SCREEN"));
    done(99);
    print_line(literal("END                          - END GAME"));
    done(100);
    print_line();
    done(101);
    print_line(literal("PRESS ANY KEY..."));
    done(102);
    sleep_statement(0, 0);
    done(103);
    drain_keys(marks, 104);
    wait_for_key(marks, 104);
  }
  done(104);

  if (release_condition(marks, command_is("INVENTORY", "INV", "ITEMS", "I"))) {
    done(106);
    cls(0, 0, 0);
    done(107);
    print_line(literal("INVENTORY..."));
    done(108);
    print_line();
    done(109);
    if (*game.has_knife == 1) print_line(literal("A stainless steel hunting knife."));
    done(110);
    print_line();
    done(111);
    print_line(literal("PRESS ANY KEY..."));
    done(112);
    drain_keys(marks, 113);
    wait_for_key(marks, 114);
  }
  done(114);

  // Moves: the first pair whose "from" is the current location moves and returns.
  if (release_condition(marks, command_is("GO NORTH", "NORTH", "N"))) {
    done(116);
    if (*game.location == 2) { *game.location = 1; RETURN_STATEMENT(117); }
    done(117);
    if (*game.location == 6) { *game.location = 5; RETURN_STATEMENT(118); }
    done(118);
    if (*game.location == 5) { *game.location = 4; RETURN_STATEMENT(119); }
    done(119);
    if (*game.location == 8) { *game.location = 9; RETURN_STATEMENT(120); }
  }
  done(120);

  if (release_condition(marks, command_is("GO EAST", "EAST", "E"))) {
    done(122);
    if (*game.location == 4) { *game.location = 2; RETURN_STATEMENT(123); }
    done(123);
    if (*game.location == 2) { *game.location = 3; RETURN_STATEMENT(124); }
    done(124);
    if (*game.location == 6) { *game.location = 7; RETURN_STATEMENT(125); }
    done(125);
    if (*game.location == 7) { *game.location = 8; RETURN_STATEMENT(126); }
  }
  done(126);

  if (release_condition(marks, command_is("GO SOUTH", "SOUTH", "S"))) {
    done(128);
    if (*game.location == 1) { *game.location = 2; RETURN_STATEMENT(129); }
    done(129);
    if (*game.location == 4) { *game.location = 5; RETURN_STATEMENT(130); }
    done(130);
    if (*game.location == 5) { *game.location = 6; RETURN_STATEMENT(131); }
    done(131);
    if (*game.location == 9) { *game.location = 8; RETURN_STATEMENT(132); }
  }
  done(132);

  if (release_condition(marks, command_is("GO WEST", "WEST", "W"))) {
    done(134);
    if (*game.location == 3) { *game.location = 2; RETURN_STATEMENT(135); }
    done(135);
    if (*game.location == 2) { *game.location = 4; RETURN_STATEMENT(136); }
    done(136);
    if (*game.location == 8) { *game.location = 7; RETURN_STATEMENT(137); }
    done(137);
    if (*game.location == 7) { *game.location = 6; RETURN_STATEMENT(138); }
  }
  done(138);

  if (release_condition(marks, command_is("USE KNIFE"))) {
    done(141);
    cls(0, 0, 0);
    done(142);
    print_line(literal("You draw the hunting knife and grip it tightly in your fist."));
    done(143);
    print_line(literal("There is a chance you will live through this, but it will be a hard fight."));
    done(144);
    drain_keys(marks, 145);
    wait_for_key(marks, 146);
  }
  done(146);

  if (release_condition(marks, command_is("EXAMINE RAVOK") & -(*game.location == 9))) {
    done(148);
    cls(0, 0, 0);
    done(149);
    print_line(literal("A huge bear rears up on its hind legs and lets out a roar that shakes"));
    done(150);
    print_line(literal("the pines. Its eyes glow red and foam drips from its jaws, as if"));
    done(151);
    print_line(literal("something far older than a bear were looking out through them."));
    done(152);
    drain_keys(marks, 153);
    wait_for_key(marks, 154);
  }
  done(154);

  if (release_condition(marks, command_is("EXAMINE KNIFE") & -(*game.has_knife == 1))) {
    done(156);
    cls(0, 0, 0);
    done(157);
    print_line(literal("A hunting knife of polished steel, roughly eight inches long. An"));
    done(158);
    print_line(literal("expensive piece, with a grip carved from smooth green stone."));
    done(159);
    drain_keys(marks, 160);
    wait_for_key(marks, 161);
  }
  done(161);

  if (release_condition(marks,
                        command_is("USE KNIFE") & -(*game.has_knife == 1) & -(*game.location == 9))) {
    done(163);
    cls(0, 0, 0);
    done(164);
    goto line_225;
  }
  done(164);

  if (release_condition(marks, command_is("PLAY DEAD") & -(*game.location == 9))) {
    done(169);
    cls(0, 0, 0);
    done(170);
    goto line_239;
  }
  done(170);

  statement_end(176);
  RETURN_STATEMENT(177);

  // The nine location descriptions, printed from row 20.
line_179:
  statement_end(179);
  print_line(literal("You stand in what is left of your campsite. The silence feels wrong,"));
  done(180);
  print_line(literal("as if something among the trees is watching every move you make."));
  done(181);
  print_line(literal("You want to reach the car while it is still light."));
  done(182);
  RETURN_STATEMENT(183);

line_185:
  statement_end(185);
  print_line(literal("The trail narrows here, strewn with fallen branches and loose stones."));
  done(186);
  RETURN_STATEMENT(187);

line_189:
  statement_end(189);
  print_line(literal("A steep ledge drops away in front of you and runs right up to the"));
  done(190);
  print_line(literal("river. The water roars far below."));
  done(191);
  RETURN_STATEMENT(192);

line_194:
  statement_end(194);
  print_line(literal("The air is fresh and the trees stand tall and close together. For a"));
  done(195);
  print_line(literal("moment you feel in harmony with the forest."));
  done(196);
  RETURN_STATEMENT(197);

line_199:
  statement_end(199);
  print_line(literal("The smell of pine is everywhere and birds sing high in the branches."));
  done(200);
  print_line(literal("Still, you cannot shake the feeling that you are being watched."));
  done(201);
  print_line(literal("You only want to get out of this place."));
  done(202);
  RETURN_STATEMENT(203);

line_205:
  statement_end(205);
  print_line(literal("A heavy, rank smell hangs in the air. Some beast must be near,"));
  done(206);
  print_line(literal("and not far away."));
  done(207);
  RETURN_STATEMENT(208);

line_210:
  statement_end(210);
  print_line(literal("All at once the forest has gone silent. Not a bird, not a breath of"));
  done(211);
  print_line(literal("wind. You shiver."));
  done(212);
  RETURN_STATEMENT(213);

line_215:
  statement_end(215);
  print_line(literal("There it is: your car, far off between the trees. Relief washes over"));
  done(216);
  print_line(literal("you, and the birds seem to sing again."));
  done(217);
  RETURN_STATEMENT(218);

line_220:
  statement_end(220);
  print_line(literal("Only a few feet from the car, you catch something from the corner of"));
  done(221);
  print_line(literal("your eye: a huge bear, standing between you and the door."));
  done(222);
  RETURN_STATEMENT(223);

#undef RETURN_STATEMENT

  // The fight ending.
line_225:
  statement_end(225);
  color(2, 0, 0, 3);
  done(226);
  cls(0, 0, 0);
  done(227);
  print_line(literal("The bear charges. You hold out the knife and swing it blindly, again"));
  done(228);
  print_line(literal("and again, eyes half shut."));
  done(229);
  print_line(literal("By sheer luck the blade slices across her nose."));
  done(230);
  print_line(literal("She rears back, groaning, and crashes off into the trees."));
  done(231);
  print_line(literal("Shaking, you climb into the car and lock the doors."));
  done(232);
  print_line(literal("That night you sleep in your own bed."));
  done(233);
  print_line(literal("You went into the forest and came home, having defeated nature."));
  done(234);
  print_line();
  done(235);
  wait_for_key(marks, 236);
  program_end();  // line 237

  // The play-dead ending.
line_239:
  statement_end(239);
  color(2, 0, 0, 3);
  done(240);
  cls(0, 0, 0);
  done(241);
  print_line(literal("You drop to the ground, lie perfectly still and shut both eyes,"));
  done(242);
  print_line(literal("hoping the bear will lose interest and pass you by."));
  done(243);
  print_line(literal("She does not. You feel her hot breath, then one heavy paw on your neck."));
  done(244);
  print_line(literal("It is over in a moment."));
  done(245);
  print_line();
  done(246);
  wait_for_key(marks, 247);
  program_end();  // line 248
}
